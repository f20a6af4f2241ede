; Script-Fu: the instant-photo frame 200377 around the first open image.
(let* ((image (vector-ref (car (gimp-get-images)) 0))
       (drawables (car (gimp-image-get-selected-drawables image))))
  (plug-in-rimline #:run-mode RUN-NONINTERACTIVE #:image image #:drawables drawables
                   #:texture 200377)
  (gimp-displays-flush))
