#!/usr/bin/python3
"""Draws the pictures the program carries in resources/: the product image (a 320 x 139 GIF,
resource 1024 of type 1024) and the hand cursor. The icon is drawn from the product image by
scripts/make_icons.py.

Needs Debian's python3-pil; building OXView does not. Run: /usr/bin/python3 scripts/make_resources.py
"""
import os

from PIL import Image, ImageDraw, ImageFont

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")


def font(size):
    for path in ("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",):
        if os.path.exists(path):
            return ImageFont.truetype(path, size)
    return ImageFont.load_default()


def product_image():
    w, h = 320, 139
    im = Image.new("RGB", (w, h))
    px = im.load()
    for y in range(h):
        for x in range(w):
            t = x / w
            px[x, y] = (int(20 + 40 * t), int(40 + 60 * t + 40 * y / h), int(110 + 100 * t))
    d = ImageDraw.Draw(im)
    # A lens: rings of an eye-like mark on the left.
    for r, c in ((46, (250, 200, 60)), (34, (255, 255, 255)), (20, (30, 60, 140)), (8, (10, 10, 30))):
        d.ellipse([70 - r, 70 - r, 70 + r, 70 + r], fill=c)
    d.text((130, 32), "OXView", fill=(255, 255, 255), font=font(40))
    d.text((132, 84), "Image File Viewer", fill=(255, 230, 160), font=font(16))
    d.text((132, 108), "TIFF BMP PCX DCX GIF JPEG PIC", fill=(200, 220, 255), font=font(9))
    im.quantize(colors=128).save(os.path.join(OUT, "product.gif"))


def hand_cursor():
    im = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
    d = ImageDraw.Draw(im)
    outline, fill = (0, 0, 0, 255), (255, 255, 255, 255)
    # Palm and four fingers of an open hand, drawn in outline.
    d.rounded_rectangle([7, 14, 25, 29], radius=5, fill=fill, outline=outline)
    for i, top in enumerate((5, 3, 4, 7)):
        x = 8 + i * 4
        d.rounded_rectangle([x, top, x + 3, 18], radius=2, fill=fill, outline=outline)
    d.rounded_rectangle([2, 15, 9, 19], radius=2, fill=fill, outline=outline)
    im.save(os.path.join(OUT, "handcursor.png"))


if __name__ == "__main__":
    product_image()
    hand_cursor()
