"""Writes pillow's reading of each FILE into FILE.pillow: the inks of a CMYK
image, else red, green, blue and alpha bytes; 16-bit grays give their high
bytes. A file pillow cannot read gets no .pillow file.

pillow_pixels.py FILE...
"""
import sys

from PIL import Image

for path in sys.argv[1:]:
    try:
        image = Image.open(path)
        image.load()
        if image.mode == "CMYK":
            data = image.tobytes()
        else:
            if image.mode.startswith("I;16"):
                image = image.point(lambda value: value / 256).convert("L")
            data = image.convert("RGBA").tobytes()
    except Exception as error:  # pylint: disable=broad-except
        print("%s: %s" % (path, error))
        continue
    with open(path + ".pillow", "wb") as out:
        out.write(data)
