#!/usr/bin/env python3
"""Checks the photo the reference pictures are made from: tests/reference/photo.png
is what tools/pictures/make_reference_photo.py makes, pixel for pixel (the
generator uses integers only), 160 x 120 RGB.

    python3 tests/assets/test_reference_photo.py     (needs numpy and Pillow)
"""
import os
import subprocess
import sys
import tempfile
import unittest

import numpy as np
from PIL import Image

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


class ReferencePhoto(unittest.TestCase):
    def test_committed_photo_is_what_the_generator_makes(self):
        committed = Image.open(os.path.join(REPO, "tests", "reference", "photo.png"))
        self.assertEqual((committed.size, committed.mode), ((160, 120), "RGB"))
        with tempfile.TemporaryDirectory() as tmp:
            made = os.path.join(tmp, "photo.png")
            subprocess.run([sys.executable, os.path.join(REPO, "tools", "pictures", "make_reference_photo.py"), made],
                           check=True)
            difference = np.abs(np.asarray(Image.open(made), int) - np.asarray(committed, int))
        self.assertEqual(difference.max(), 0, "tools/pictures/make_reference_photo.py makes another photo now")


if __name__ == "__main__":
    unittest.main()
