; Script-Fu (Filters > Development > Script-Fu > Console): Warm at 70 % on
; the selected layer of the first open image.
(let* ((image (vector-ref (car (gimp-get-images)) 0))
       (drawables (car (gimp-image-get-selected-drawables image))))
  (plug-in-prettle #:run-mode RUN-NONINTERACTIVE #:image image #:drawables drawables
                   #:effect 2 #:opacity 70.0)
  (gimp-displays-flush))
