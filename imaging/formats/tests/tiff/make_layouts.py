"""Writes images of the layouts pillow makes into FOLDER, 37 x 23 pixels so
that no row of packed samples ends on a whole byte.

make_layouts.py FOLDER
"""
import os
import sys

from PIL import Image

folder = sys.argv[1]
SIZE = (37, 23)


def pixels(samples, value):
    """Bytes of the image whose sample `s` at (x, y) is value(x, y, s)."""
    width, height = SIZE
    return bytes(value(x, y, s) % 256 for y in range(height) for x in range(width) for s in range(samples))


def ramp(x, y, s):
    return (x * 7 + y, y * 11, x * y, x * 13 + y * 3)[s]


def save_palette(bits, transparent):
    """Every entry in use, entry 1 transparent when asked."""
    entries = 1 << bits
    image = Image.new("P", SIZE)
    image.putpalette(sum([[i * 97 % 256, (i * 53 + 40) % 256, (255 - i * 31) % 256] for i in range(entries)], []))
    image.putdata([(x * 3 + y * 5) % entries for y in range(SIZE[1]) for x in range(SIZE[0])])
    name = os.path.join(folder, "palette%d%s.png" % (bits, "-alpha" if transparent else ""))
    if transparent:
        image.save(name, bits=bits, transparency=1)
    else:
        image.save(name, bits=bits)


for bits in (1, 2, 4, 8):
    save_palette(bits, False)
    save_palette(bits, True)
Image.frombytes("RGB", SIZE, pixels(3, ramp)).save(os.path.join(folder, "rgb.png"))
Image.frombytes("RGBA", SIZE, pixels(4, ramp)).save(os.path.join(folder, "rgba.png"))
gray_alpha = Image.frombytes("LA", SIZE, pixels(2, lambda x, y, s: ramp(x, y, 3 * s)))
gray_alpha.save(os.path.join(folder, "gray-alpha.png"))
gray_alpha.save(os.path.join(folder, "gray-alpha.tif"))
Image.frombytes("CMYK", SIZE, pixels(4, ramp)).save(os.path.join(folder, "cmyk.tif"))
