"""Reads each file with pillow and writes its first image as red, green, blue
and alpha bytes beside it, as FILE.pillow; prints "FILE: reason" for a file
pillow cannot read. One process reads them all: starting pillow costs more
than reading a small file.

With --codings, also codes each image as pillow's JPEG at quality 80 and as
its GIF, and writes what those show as FILE.jpg.pillow and FILE.gif.pillow.

pillow_rgba.py [--codings] FILE...
"""
import io
import sys
import warnings

from PIL import Image

# The files are what they are: pillow's advice on them is no failure.
warnings.simplefilter("ignore")


def narrowed(image):
    # pillow narrows 16-bit gray by clipping, not by scaling; its point
    # rounds.
    if image.mode.startswith("I"):
        return image.convert("I").point(lambda value: value / 257).convert("L")
    return image


def coded(image, kind):
    """What pillow's coding of the image as `kind` shows."""
    image = narrowed(image)
    if image.mode != "L" or kind == "gif":
        image = image.convert("RGB")
    out = io.BytesIO()
    image.save(out, kind, quality=80)
    out.seek(0)
    with Image.open(out) as shown:
        return shown.convert("RGBA").tobytes()


def write(path, pixels):
    with open(path, "wb") as out:
        out.write(pixels)


codings = sys.argv[1:2] == ["--codings"]
for path in sys.argv[1 + codings:]:
    try:
        with Image.open(path) as image:
            write(path + ".pillow", narrowed(image).convert("RGBA").tobytes())
            if codings:
                for kind in ("jpeg", "gif"):
                    write(path + "." + kind + ".pillow", coded(image, kind))
    except Exception as error:  # pylint: disable=broad-except
        print(f"{path}: {error}")
