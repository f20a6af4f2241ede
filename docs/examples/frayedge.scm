; Script-Fu: a black ripped edge (mask 1) at 80 % on the first open image.
(let* ((image (vector-ref (car (gimp-get-images)) 0))
       (drawables (car (gimp-image-get-selected-drawables image))))
  (plug-in-frayedge #:run-mode RUN-NONINTERACTIVE #:image image #:drawables drawables
                    #:texture 1 #:color "black" #:opacity 80.0)
  (gimp-displays-flush))
