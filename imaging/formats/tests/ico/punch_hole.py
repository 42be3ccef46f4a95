"""Makes a rectangle of a one-image icon or cursor in bitmap form transparent
by setting its AND-mask bits; the colour under it stays.

punch_hole.py FILE X Y WIDTH HEIGHT (rows counted from the top)
"""
import struct
import sys

path = sys.argv[1]
left, top, width, height = (int(value) for value in sys.argv[2:6])
data = bytearray(open(path, "rb").read())
image = struct.unpack_from("<I", data, 18)[0]
header, image_width, double_height, _, bits = struct.unpack_from("<IiiHH", data, image)
image_height = double_height // 2
colours = struct.unpack_from("<I", data, image + 32)[0] or (1 << bits if bits <= 8 else 0)
colour_row = (image_width * bits + 31) // 32 * 4
and_row = (image_width + 31) // 32 * 4
and_rows = image + header + 4 * colours + colour_row * image_height
for y in range(top, top + height):
    row = and_rows + (image_height - 1 - y) * and_row
    for x in range(left, left + width):
        data[row + x // 8] |= 0x80 >> (x % 8)
open(path, "wb").write(data)
