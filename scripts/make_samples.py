#!/usr/bin/python3
"""Makes the sample images in samples/: one small picture of our own drawing, written in every
format and in the variants worth showing (multi-page files too).

Needs Debian's python3-pil, imagemagick and libtiff-tools; building and testing OXView do not.
Run it from anywhere: /usr/bin/python3 scripts/make_samples.py
"""
import math
import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageDraw, ImageFont

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
HERE = os.path.join(ROOT, "samples")
sys.path.insert(0, os.path.join(ROOT, "tests", "fixtures", "pic"))
import make_fixtures as pic  # noqa: E402  (the PIC encoder of the test fixtures)

W, H = 320, 240


def scene(seed=0, width=W, height=H):
    """A landscape: sky gradient, sun, hills, a house and a caption."""
    im = Image.new("RGB", (width, height))
    px = im.load()
    for y in range(height):
        for x in range(width):
            t = y / height
            px[x, y] = (int(40 + 120 * t), int(90 + 110 * t), int(200 - 60 * t))
    d = ImageDraw.Draw(im)
    sx, sy = int(width * (0.75 - 0.1 * seed)), int(height * 0.25)
    d.ellipse([sx - 28, sy - 28, sx + 28, sy + 28], fill=(255, 220, 60))
    for i in range(3):
        off = i * 40 + seed * 13
        pts = [(x, int(height * (0.62 + 0.06 * i) + 18 * math.sin((x + off) / 37.0)))
               for x in range(0, width + 8, 8)]
        d.polygon(pts + [(width, height), (0, height)], fill=(40 + 30 * i, 140 - 25 * i, 50 + 10 * i))
    d.rectangle([60, 140, 120, 190], fill=(190, 60, 50))
    d.polygon([(55, 140), (90, 110), (125, 140)], fill=(110, 40, 30))
    d.rectangle([82, 165, 98, 190], fill=(70, 40, 20))
    font = ImageFont.load_default()
    d.text((12, 10), "OXView sample %d" % (seed + 1), fill=(255, 255, 255), font=font)
    return im


def fax_page(number, width=864, height=1100):
    im = Image.new("1", (width, height), 1)
    d = ImageDraw.Draw(im)
    d.text((60, 40), "OXView fax sample - page %d" % number, fill=0)
    for line in range(60):
        y = 90 + line * 16
        x = 60
        while x < width - 80:
            word = 20 + (x * 7 + line * 13 + number * 5) % 60
            d.rectangle([x, y, min(x + word, width - 60), y + 7], fill=0)
            x += word + 12
    return im


def run(*args):
    subprocess.run(args, check=True)


def out(name):
    return os.path.join(HERE, name)


def main():
    tmp = tempfile.mkdtemp()
    src = os.path.join(tmp, "scene.png")
    scene().save(src)
    pages = []
    for i in range(3):
        p = os.path.join(tmp, "page%d.png" % i)
        scene(i).save(p)
        pages.append(p)

    # TIFF: LZW RGB, a palette page with PackBits, 16-bit grey, JPEG in tiles, a G4 fax of three
    # pages at fax resolution, and one file mixing kinds.
    run("convert", src, "-compress", "LZW", out("rgb-lzw.tif"))
    run("convert", src, "-colors", "64", "-type", "Palette", "-compress", "RLE", out("palette-packbits.tif"))
    run("convert", src, "-colorspace", "Gray", "-depth", "16", "-compress", "Zip", out("grey16-deflate.tif"))
    run("convert", src, "-compress", "JPEG", "-define", "tiff:tile-geometry=64x64", out("tiled-jpeg.tif"))
    faxes = []
    for i in range(3):
        p = os.path.join(tmp, "fax%d.tif" % i)
        fax_page(i + 1).save(p, dpi=(204, 196))
        faxes.append(p)
    run("tiffcp", "-c", "g4", *faxes, out("fax-g4-3pages.tif"))
    mixed = [os.path.join(tmp, "mixed%d.tif" % i) for i in range(3)]
    run("convert", pages[0], "-compress", "LZW", mixed[0])
    run("convert", pages[1], "-colors", "16", "-type", "Palette", "-compress", "RLE", mixed[1])
    run("convert", faxes[0], "-compress", "Group4", mixed[2])
    run("tiffcp", *mixed, out("mixed-3pages.tif"))
    run("convert", src, "-colorspace", "Lab", "-depth", "8", "-compress", "LZW", out("lab.tif"))

    # JPEG: baseline, progressive, greyscale, CMYK.
    run("convert", src, "-quality", "90", out("baseline.jpg"))
    run("convert", src, "-quality", "85", "-interlace", "JPEG", out("progressive.jpg"))
    run("convert", src, "-colorspace", "Gray", out("grey.jpg"))
    # Separated through the common press profile (SWOP), as photographs printed in CMYK are, so
    # that the viewer's colour management shows the picture's own colours.
    icc = "/usr/share/color/icc/ghostscript"
    run("convert", src, "-profile", icc + "/srgb.icc", "-profile", icc + "/default_cmyk.icc",
        out("cmyk.jpg"))

    # GIF: a palette picture, an interlaced one, one with transparency, an animation.
    run("convert", src, "-colors", "128", out("palette.gif"))
    run("convert", src, "-colors", "64", "-interlace", "GIF", out("interlaced.gif"))
    run("convert", src, "-fuzz", "12%", "-transparent", "rgb(40,90,200)", "-colors", "64", out("transparent.gif"))
    run("convert", "-delay", "50", *pages, "-colors", "64", "-loop", "0", out("animated-3frames.gif"))
    # Two files end to end, read as one of four pages.
    with open(out("joined-2files.gif"), "wb") as joined:
        for part in ("palette.gif", "animated-3frames.gif"):
            with open(out(part), "rb") as f:
                joined.write(f.read())

    # BMP: 24-bit, 8-bit RLE, 4-bit, OS/2, 32-bit with alpha.
    run("convert", src, "BMP3:" + out("rgb24.bmp"))
    run("convert", src, "-colors", "256", "-compress", "RLE", "BMP3:" + out("palette-rle8.bmp"))
    run("convert", src, "-colors", "16", "-type", "Palette", "BMP3:" + out("palette4.bmp"))
    run("convert", src, "BMP2:" + out("os2.bmp"))
    run("convert", src, "-alpha", "set", "-channel", "A", "-fx", "0.4+0.6*i/w", "+channel",
        "-define", "bmp:format=bmp4", out("rgba32.bmp"))

    # PCX and DCX.
    run("convert", src, out("rgb24.pcx"))
    run("convert", src, "-colors", "256", "-type", "Palette", out("palette8.pcx"))
    Image.open(src).convert("1").save(out("mono.pcx"))  # ImageMagick writes 8-bit PCX here
    run("convert", *pages, out("pages-3.dcx"))

    # PIC: 256 colours packed, 16 colours in four planes, both with VGA palettes.
    import numpy as np
    import struct
    for name, colours, bits, planes, video in (("vga256.pic", 256, 8, 1, "L"),
                                                ("ega16-planar.pic", 16, 1, 4, "E")):
        q = Image.open(src).quantize(colors=colours)
        flat = q.getpalette()[: colours * 3]
        flat += [0] * (colours * 3 - len(flat))
        triples = [(flat[i] >> 2, flat[i + 1] >> 2, flat[i + 2] >> 2) for i in range(0, len(flat), 3)]
        indices = np.array(q, dtype=np.int64)
        pal_type, pal_data, _ = pic.vga_palette(triples)
        blocks = pic.packed_blocks(pic.plane_stream(indices, bits, planes), 8192)
        with open(out(name), "wb") as f:
            f.write(pic.header(W, H, bits, planes, video, pal_type, pal_data))
            f.write(struct.pack("<H", len(blocks)) + b"".join(blocks))

if __name__ == "__main__":
    main()
