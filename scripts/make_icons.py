#!/usr/bin/python3
"""Draws the program's icon from its product image (resources/product.gif): the lens mark on the
left of that image, on the image's own blue gradient, in a rounded square. Writes the scalable
icon (desktop/icons/oxview.svg), the hicolor sizes the desktop asks for
(desktop/icons/<size>/oxview.png) and the window icon the program carries (resources/oxview.png).

The lens's rings and the gradient's corners are measured in the product image, so that the icon
follows it when it is redrawn (scripts/make_resources.py).

Needs Debian's python3-pil; building OXView does not. Run: /usr/bin/python3 scripts/make_icons.py
"""
import os

from PIL import Image, ImageDraw

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
PRODUCT = os.path.join(ROOT, "resources", "product.gif")
ICONS = os.path.join(ROOT, "desktop", "icons")
WINDOW_ICON = os.path.join(ROOT, "resources", "oxview.png")

HICOLOR_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
WINDOW_ICON_SIZE = 64
SUPERSAMPLE = 8  # drawn this many times larger, then shrunk, for smooth edges at every size

# The icon in units of a 256-unit square.
UNITS = 256
CORNER_INSET = 8
CORNER_RADIUS = 44
OUTER_RING = 104  # the lens fills most of the square


def find_lens(product):
    """The lens's centre and its rings as (outer radius, colour), from the outside in.

    The lens sits in the square at the image's left; its centre is the middle of the spot of the
    colour found there. Walking out from the centre, a ring is where the four points at the same
    distance (left, right, above, below) share a colour; the walk ends in the gradient around the
    lens, where they do not.
    """
    side = product.size[1]
    spot = product.getpixel((side // 2, side // 2))
    xs = [x for x in range(side) for y in range(side) if product.getpixel((x, y)) == spot]
    ys = [y for x in range(side) for y in range(side) if product.getpixel((x, y)) == spot]
    cx, cy = (min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2
    rings, colour = [], spot
    for r in range(1, min(cx, cy)):
        around = {product.getpixel(p) for p in ((cx - r, cy), (cx + r, cy), (cx, cy - r), (cx, cy + r))}
        if len(around) != 1:
            break
        (next_colour,) = around
        if next_colour != colour:
            rings.append((r - 1, colour))
            colour = next_colour
    rings.append((r - 1, colour))
    return (cx, cy), rings[::-1]


def gradient_corners(product):
    height = product.size[1]
    inset = 2
    return (product.getpixel((inset, inset)), product.getpixel((height - inset, height - inset)))


def lens_rings(product):
    """(radius in icon units, colour) from the outside in."""
    (_, _), rings = find_lens(product)
    outer = rings[0][0]
    return [(OUTER_RING * r / outer, colour) for r, colour in rings]


def hex_colour(rgb):
    return "#%02x%02x%02x" % rgb


def write_svg(rings, corners, path):
    top_left, bottom_right = corners
    side = UNITS - 2 * CORNER_INSET
    circles = "\n".join(
        '  <circle cx="128" cy="128" r="%.2f" fill="%s"/>' % (r, hex_colour(c)) for r, c in rings
    )
    svg = f"""<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="{UNITS}" height="{UNITS}" viewBox="0 0 {UNITS} {UNITS}">
  <defs>
    <linearGradient id="ground" x1="0" y1="0" x2="1" y2="1">
      <stop offset="0" stop-color="{hex_colour(top_left)}"/>
      <stop offset="1" stop-color="{hex_colour(bottom_right)}"/>
    </linearGradient>
  </defs>
  <rect x="{CORNER_INSET}" y="{CORNER_INSET}" width="{side}" height="{side}" rx="{CORNER_RADIUS}" fill="url(#ground)"/>
{circles}
</svg>
"""
    with open(path, "w", encoding="utf-8") as out:
        out.write(svg)


def diagonal_gradient(corners):
    """The SVG's gradient over the icon's units; smooth enough to be enlarged."""
    top_left, bottom_right = corners
    ground = Image.new("RGBA", (UNITS, UNITS))
    px = ground.load()
    for y in range(UNITS):
        for x in range(UNITS):
            t = (x + y) / (2 * (UNITS - 1))
            px[x, y] = tuple(round(a + (b - a) * t) for a, b in zip(top_left, bottom_right)) + (255,)
    return ground


def draw_png(rings, corners, size):
    big = size * SUPERSAMPLE
    unit = big / UNITS
    ground = diagonal_gradient(corners).resize((big, big), Image.BILINEAR)
    mask = Image.new("L", (big, big), 0)
    inset = CORNER_INSET * unit
    ImageDraw.Draw(mask).rounded_rectangle(
        [inset, inset, big - inset, big - inset], radius=CORNER_RADIUS * unit, fill=255
    )
    icon = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    icon.paste(ground, (0, 0), mask)
    draw = ImageDraw.Draw(icon)
    centre = UNITS / 2 * unit
    for r, colour in rings:
        radius = r * unit
        draw.ellipse([centre - radius, centre - radius, centre + radius, centre + radius],
                     fill=colour + (255,))
    return icon.resize((size, size), Image.LANCZOS)


def main():
    product = Image.open(PRODUCT).convert("RGB")
    rings = lens_rings(product)
    corners = gradient_corners(product)
    os.makedirs(ICONS, exist_ok=True)
    write_svg(rings, corners, os.path.join(ICONS, "oxview.svg"))
    for size in HICOLOR_SIZES:
        folder = os.path.join(ICONS, str(size))
        os.makedirs(folder, exist_ok=True)
        draw_png(rings, corners, size).save(os.path.join(folder, "oxview.png"), optimize=True)
    draw_png(rings, corners, WINDOW_ICON_SIZE).save(WINDOW_ICON, optimize=True)


if __name__ == "__main__":
    main()
