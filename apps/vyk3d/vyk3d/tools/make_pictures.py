#!/usr/bin/env python3
"""Draws the application's 62 pictures of the group "libvyk3d" and its splash screens.

Writes every icon as an XPM file into pictures/, the compiled-in table frame/app_pictures.cpp
(one character per colour, at most 64 colours per picture) and one splash screen per language,
pictures/splash_<language>.png, whose line under the title is in that language.

Run from anywhere: /usr/bin/python3 apps/vyk3d/vyk3d/tools/make_pictures.py
"""
import os

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
PICTURES = os.path.join(ROOT, "pictures")
TABLE = os.path.join(ROOT, "frame", "app_pictures.cpp")

# Name and size in table order (32 x 32 where no size is given).
ICONS = [
    ("app", None), ("action_3d_generate", None), ("action_3d_light", None),
    ("action_3d_measure", None), ("action_3d_navigate", None), ("action_about", (16, 16)),
    ("action_calib_calibrate", None), ("action_calib_calibrate_16", (16, 16)),
    ("action_calib_marker", None), ("action_calib_marker_dlg", None),
    ("action_calib_marker_position", (3, 45)), ("action_calib_measure", None),
    ("action_calib_merge", None), ("action_calib_uncalibrated_16", (16, 16)),
    ("action_copy", (16, 16)), ("action_cut", (16, 16)), ("action_delete", (16, 16)),
    ("action_exit", (15, 15)), ("action_export_qt", None), ("action_export_vyk", None),
    ("action_help_direct", None), ("action_mask_negative", None), ("action_mask_positive", None),
    ("action_new", None), ("action_open", None), ("action_paint_blue", None),
    ("action_paint_erase", None), ("action_paint_fill", None), ("action_paint_fill_dec", None),
    ("action_paint_fill_inc", None), ("action_paint_fill_slider", None),
    ("action_paint_green", None), ("action_paint_line", None), ("action_paint_paint", None),
    ("action_paint_red", None), ("action_paste", (16, 16)), ("action_print", (16, 14)),
    ("action_redo", None), ("action_render_assignment", (16, 16)), ("action_render_camera", None),
    ("action_render_flat", None), ("action_render_smooth", None), ("action_render_texture", None),
    ("action_render_wireframe", None), ("action_save", None), ("action_undo", None),
    ("action_voxel_carve", (16, 15)), ("action_zoom_100", (16, 16)), ("group_active_off", None),
    ("group_active_on", None), ("step_3d", None), ("step_calib", None), ("step_paint", None),
    ("step_texture", None), ("step_view", None), ("step_voxel", None), ("sticky_off", None),
    ("sticky_on", None), ("use_texture_off", None), ("use_texture_on", None),
    ("use_voxel_off", None), ("use_voxel_on", None),
]

INK = (40, 40, 48, 255)
PAPER = (250, 250, 245, 255)
RED = (208, 40, 40, 255)
GREEN = (40, 160, 64, 255)
BLUE = (40, 80, 192, 255)
YELLOW = (240, 200, 64, 255)
GREY = (150, 150, 150, 255)
ORANGE = (224, 128, 32, 255)


def cube(d, s, fill, edge=INK):
    # An isometric cube filling the picture of size s.
    m = s / 2
    top = [(m, s * 0.12), (s * 0.88, s * 0.32), (m, s * 0.52), (s * 0.12, s * 0.32)]
    left = [(s * 0.12, s * 0.32), (m, s * 0.52), (m, s * 0.9), (s * 0.12, s * 0.7)]
    right = [(m, s * 0.52), (s * 0.88, s * 0.32), (s * 0.88, s * 0.7), (m, s * 0.9)]
    shade = lambda c, f: tuple(int(v * f) for v in c[:3]) + (255,)
    d.polygon(top, fill=fill, outline=edge)
    d.polygon(left, fill=shade(fill, 0.75), outline=edge)
    d.polygon(right, fill=shade(fill, 0.55), outline=edge)


def page(d, w, h, fill=PAPER):
    d.rectangle([w * 0.2, h * 0.08, w * 0.8, h * 0.92], fill=fill, outline=INK)


def camera(d, s, fill=GREY):
    d.rectangle([s * 0.1, s * 0.3, s * 0.9, s * 0.8], fill=fill, outline=INK)
    d.ellipse([s * 0.35, s * 0.4, s * 0.65, s * 0.7], fill=BLUE, outline=INK)
    d.rectangle([s * 0.6, s * 0.2, s * 0.8, s * 0.3], fill=fill, outline=INK)


def brush(d, s, colour):
    d.line([(s * 0.2, s * 0.85), (s * 0.75, s * 0.2)], fill=INK, width=max(1, s // 10))
    d.ellipse([s * 0.08, s * 0.68, s * 0.36, s * 0.95], fill=colour, outline=INK)


def arrow(d, s, left, colour=BLUE):
    pts = [(0.85, 0.4), (0.35, 0.4), (0.35, 0.2), (0.1, 0.5), (0.35, 0.8), (0.35, 0.6), (0.85, 0.6)]
    if not left:
        pts = [(1 - x, y) for x, y in pts]
    d.polygon([(x * s, y * s) for x, y in pts], fill=colour, outline=INK)


def glyph(d, w, h, text, colour=INK):
    font = ImageFont.load_default()
    box = d.textbbox((0, 0), text, font=font)
    d.text(((w - (box[2] - box[0])) / 2 - box[0], (h - (box[3] - box[1])) / 2 - box[1]), text,
           fill=colour, font=font)


def draw(name, w, h):
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    s = min(w, h)
    if name == "app":
        cube(d, s, (90, 150, 230, 255))
    elif name == "action_calib_marker_position":
        d.rectangle([0, 0, w - 1, h - 1], fill=RED)
        d.line([(1, 0), (1, h - 1)], fill=YELLOW)
    elif name.startswith("step_") or name.startswith("action_3d") or name == "action_voxel_carve":
        colours = {"step_3d": BLUE, "step_calib": YELLOW, "step_paint": RED, "step_texture": ORANGE,
                   "step_view": GREEN, "step_voxel": GREY, "action_3d_generate": GREEN,
                   "action_3d_light": YELLOW, "action_3d_measure": GREY, "action_3d_navigate": BLUE,
                   "action_voxel_carve": ORANGE}
        cube(d, s, colours[name])
        if name == "action_3d_light":
            d.ellipse([s * 0.6, 0, s - 1, s * 0.4], fill=YELLOW, outline=INK)
        elif name == "action_3d_measure":
            d.line([(0, s - 2), (s - 1, s * 0.5)], fill=RED, width=2)
        elif name == "action_3d_navigate":
            arrow(d, s, True, GREEN)
    elif name.startswith("action_calib"):
        d.ellipse([s * 0.1, s * 0.1, s * 0.9, s * 0.9], fill=PAPER, outline=INK)
        d.ellipse([s * 0.35, s * 0.35, s * 0.65, s * 0.65], fill=INK)
        if "uncalibrated" in name:
            d.line([(0, 0), (s - 1, s - 1)], fill=RED, width=2)
        elif "marker" in name:
            d.polygon([(s * 0.5, s * 0.5), (s * 0.95, s * 0.2), (s * 0.95, s * 0.5)], fill=RED)
        elif "measure" in name:
            d.line([(s * 0.1, s * 0.9), (s * 0.9, s * 0.9)], fill=RED, width=2)
        elif "merge" in name:
            d.ellipse([s * 0.55, s * 0.55, s - 1, s - 1], fill=GREEN, outline=INK)
    elif name in ("action_new", "action_open", "action_save", "action_print", "action_copy",
                  "action_paste", "action_export_qt", "action_export_vyk"):
        page(d, w, h)
        if name == "action_open":
            d.polygon([(0, h * 0.45), (w * 0.7, h * 0.45), (w - 1, h - 1), (w * 0.1, h - 1)],
                      fill=YELLOW, outline=INK)
        elif name == "action_save":
            d.rectangle([w * 0.3, h * 0.6, w * 0.7, h * 0.9], fill=BLUE, outline=INK)
        elif name == "action_print":
            d.rectangle([0, h * 0.5, w - 1, h - 1], fill=GREY, outline=INK)
        elif name == "action_copy":
            d.rectangle([w * 0.05, h * 0.3, w * 0.55, h - 1], fill=PAPER, outline=INK)
        elif name == "action_paste":
            d.rectangle([w * 0.3, 0, w * 0.7, h * 0.2], fill=ORANGE, outline=INK)
        elif name == "action_export_qt":
            glyph(d, w, h, "QT", BLUE)
        elif name == "action_export_vyk":
            glyph(d, w, h, "3D", GREEN)
    elif name in ("action_undo", "action_redo"):
        arrow(d, s, name == "action_undo")
    elif name in ("action_cut", "action_delete", "action_exit"):
        colour = RED if name != "action_cut" else INK
        d.line([(1, 1), (w - 2, h - 2)], fill=colour, width=2)
        d.line([(w - 2, 1), (1, h - 2)], fill=colour, width=2)
        if name == "action_cut":
            d.ellipse([0, h * 0.6, w * 0.4, h - 1], outline=RED)
            d.ellipse([w * 0.6, h * 0.6, w - 1, h - 1], outline=RED)
    elif name in ("action_about", "action_help_direct"):
        d.ellipse([0, 0, s - 1, s - 1], fill=BLUE, outline=INK)
        glyph(d, w, h, "?" if name == "action_help_direct" else "i", PAPER)
    elif name.startswith("action_mask"):
        d.rectangle([1, 1, w - 2, h - 2], fill=PAPER if "positive" in name else INK, outline=INK)
        d.ellipse([w * 0.25, h * 0.25, w * 0.75, h * 0.75], fill=INK if "positive" in name else PAPER)
    elif name.startswith("action_paint"):
        kind = name[len("action_paint_"):]
        colours = {"blue": BLUE, "green": GREEN, "red": RED}
        if kind in colours:
            d.rectangle([3, 3, w - 4, h - 4], fill=colours[kind], outline=INK)
        elif kind == "erase":
            d.polygon([(s * 0.1, s * 0.6), (s * 0.5, s * 0.2), (s * 0.9, s * 0.5), (s * 0.5, s * 0.9)],
                      fill=(240, 160, 170, 255), outline=INK)
        elif kind == "line":
            d.line([(2, h - 3), (w - 3, 2)], fill=RED, width=3)
        elif kind == "paint":
            brush(d, s, RED)
        else:
            d.polygon([(s * 0.2, s * 0.3), (s * 0.6, s * 0.1), (s * 0.8, s * 0.5), (s * 0.4, s * 0.7)],
                      fill=GREY, outline=INK)
            d.ellipse([s * 0.6, s * 0.6, s * 0.9, s * 0.9], fill=RED)
            if kind == "fill_dec":
                d.line([(2, 4), (12, 4)], fill=INK, width=2)
            elif kind == "fill_inc":
                d.line([(2, 4), (12, 4)], fill=INK, width=2)
                d.line([(7, 0), (7, 9)], fill=INK, width=2)
            elif kind == "fill_slider":
                d.line([(2, h - 3), (w - 3, h - 3)], fill=INK, width=2)
    elif name.startswith("action_render"):
        kind = name[len("action_render_"):]
        if kind == "camera":
            camera(d, s)
        elif kind == "assignment":
            # A transparent rim: a picture without any transparent pixel would have its corner
            # colour cut away when the icon's mask is guessed.
            for i, c in enumerate((RED, GREEN, BLUE, YELLOW)):
                x, y = 1 + (i % 2) * (w // 2 - 1), 1 + (i // 2) * (h // 2 - 1)
                d.rectangle([x, y, x + w // 2 - 2, y + h // 2 - 2], fill=c)
        elif kind == "wireframe":
            cube(d, s, (0, 0, 0, 0))
        elif kind == "flat":
            cube(d, s, GREY)
        elif kind == "smooth":
            d.ellipse([2, 2, s - 3, s - 3], fill=GREY, outline=INK)
            d.ellipse([s * 0.25, s * 0.2, s * 0.45, s * 0.4], fill=PAPER)
        else:
            cube(d, s, ORANGE)
            d.line([(s * 0.3, s * 0.35), (s * 0.7, s * 0.35)], fill=RED, width=2)
    elif name == "action_zoom_100":
        d.ellipse([0, 0, w * 0.7, h * 0.7], fill=PAPER, outline=INK)
        d.line([(w * 0.6, h * 0.6), (w - 1, h - 1)], fill=INK, width=2)
        glyph(d, int(w * 0.7), int(h * 0.7), "1")
    elif name.startswith("group_active"):
        d.ellipse([4, 4, s - 5, s - 5], fill=GREEN if name.endswith("on") else GREY, outline=INK)
    elif name.startswith("sticky"):
        d.line([(s * 0.5, s * 0.4), (s * 0.5, s - 2)], fill=INK, width=2)
        d.ellipse([s * 0.25, s * 0.1, s * 0.75, s * 0.55], fill=RED if name.endswith("on") else GREY,
                  outline=INK)
    elif name.startswith("use_"):
        on = name.endswith("on")
        if name.startswith("use_texture"):
            d.rectangle([3, 3, w - 4, h - 4], fill=ORANGE if on else GREY, outline=INK)
            d.line([(3, h // 2), (w - 4, h // 2)], fill=INK)
            d.line([(w // 2, 3), (w // 2, h - 4)], fill=INK)
        else:
            cube(d, s, BLUE if on else GREY)
        if not on:
            d.line([(2, h - 3), (w - 3, 2)], fill=RED, width=2)
    else:
        raise SystemExit("no drawing for " + name)
    return img


KEYS = "".join(chr(c) for c in range(ord("a"), ord("z") + 1)) + \
    "".join(chr(c) for c in range(ord("A"), ord("Z") + 1)) + "0123456789#$%&*+-="


def xpm_rows(img):
    # Transparent pixels become "None"; the rest is quantised to at most 63 colours.
    rgb = img.convert("RGB").quantize(colors=63, dither=Image.Dither.NONE)
    palette = rgb.getpalette()
    w, h = img.size
    alpha = img.getchannel("A")
    used = sorted({rgb.getpixel((x, y)) for y in range(h) for x in range(w)
                   if alpha.getpixel((x, y)) >= 128})
    key = {index: KEYS[i] for i, index in enumerate(used)}
    rows = ["%d %d %d 1" % (w, h, len(used) + 1), ". c None"]
    for index in used:
        r, g, b = palette[index * 3:index * 3 + 3]
        rows.append("%s c #%02X%02X%02X" % (key[index], r, g, b))
    for y in range(h):
        rows.append("".join(key[rgb.getpixel((x, y))] if alpha.getpixel((x, y)) >= 128 else "."
                            for x in range(w)))
    return rows


# The line under the splash screen's title, by language folder.
SPLASH_LINES = {"1033": "3-D scanning from photographs", "1031": "3-D-Scans aus Fotografien"}


def splash(line):
    w, h = 480, 300
    img = Image.new("RGB", (w, h), (24, 40, 72))
    d = ImageDraw.Draw(img)
    for y in range(h):
        c = 24 + y * 60 // h
        d.line([(0, y), (w, y)], fill=(c, c + 16, c + 48))
    big = draw("app", 160, 160).resize((160, 160))
    img.paste(big, (40, 70), big)
    # The default bitmap font, drawn small and scaled up for the title.
    title = Image.new("RGBA", (60, 16), (0, 0, 0, 0))
    ImageDraw.Draw(title).text((0, 0), "vyk3d", fill=(250, 250, 245, 255), font=ImageFont.load_default())
    title = title.resize((240, 64), Image.NEAREST)
    img.paste(title, (230, 100), title)
    d.text((232, 180), line, fill=(200, 210, 230), font=ImageFont.load_default())
    return img


def main():
    os.makedirs(PICTURES, exist_ok=True)
    out = ["// Generated by tools/make_pictures.py; edit the script, not this file.",
           '#include "apps/vyk3d/vyk3d/frame/app_pictures.h"', "", "namespace {", ""]
    for name, size in ICONS:
        w, h = size or (32, 32)
        rows = xpm_rows(draw(name, w, h))
        with open(os.path.join(PICTURES, name + ".xpm"), "w") as f:
            f.write("/* XPM */\nstatic const char* %s[] = {\n" % name)
            f.write(",\n".join('"%s"' % r for r in rows) + "\n};\n")
        out.append("const char* const %s[] = {" % name)
        out.extend('    "%s",' % r for r in rows)
        out.append("};")
        out.append("")
    out.append("} // namespace")
    out.append("")
    out.append("const VqtImageEntry vyk3dAppPictures[] = {")
    out.extend('    { "libvyk3d", "%s", %s },' % (name, name) for name, _ in ICONS)
    out.append("};")
    out.append("")
    out.append("const int vyk3dAppPictureCount = %d;" % len(ICONS))
    with open(TABLE, "w") as f:
        f.write("\n".join(out) + "\n")
    for language, line in SPLASH_LINES.items():
        splash(line).save(os.path.join(PICTURES, "splash_%s.png" % language))


if __name__ == "__main__":
    main()
