#!/usr/bin/python3
"""Draws the project's own artwork: dialog backgrounds, key icons, pictures, the hand
cursor, window icons and the wait animation of the payment library and the assistant.

Run it from anywhere: /usr/bin/python3 resources/generate_art.py
It rewrites resources/art/ and the two manifests that the build embeds. The output is
committed; run the script again only when a picture changes.

Sizes are pixels at 2 pixels per dialog unit. Captions that the dialogs expect inside a
picture are drawn into it with WenQuanYi Zen Hei.
"""

import math
import os
import sys

from PIL import Image, ImageDraw, ImageFilter, ImageFont

ROOT = os.path.dirname(os.path.abspath(__file__))
ART = os.path.join(ROOT, "art")
FONT_FILE = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"

WHITE = (255, 255, 255)
BODY = (0x4A, 0x4A, 0x4A)
LABEL = (0x9B, 0x9B, 0x9B)
SECONDARY = (0x68, 0x68, 0x68)
HEADLINE = (0xF7, 0x61, 0x4A)      # COLORREF 0x4A61F7
SUCCESS = (0x3F, 0xBA, 0x15)       # COLORREF 0x15BA3F
AMOUNT = (0xD7, 0xA4, 0x44)        # COLORREF 0x44A4D7
GOLD = (0xE6, 0xB3, 0x4C)          # normal look of a key
GOLD_DARK = (0xC2, 0x8E, 0x2A)     # hover and pressed look
GREY_KEY = (0xC8, 0xC8, 0xC8)
BLUE = (0x2F, 0x7F, 0xD8)
PANEL = (0xF6, 0xF7, 0xF9)
LINE = (0xE5, 0xE5, 0xE5)
WAIT_BACK = (0xFA, 0xFA, 0xFA)
CASH_BACK = (0xFB, 0xFB, 0xFB)
PRODUCT = "Qarnet|Dravel"

_fonts = {}


def font(px):
    if px not in _fonts:
        _fonts[px] = ImageFont.truetype(FONT_FILE, px, index=0)
    return _fonts[px]


class Output:
    """Writes files of one set and remembers their manifest lines."""

    def __init__(self, name):
        self.name = name
        self.folder = os.path.join(ART, name)
        os.makedirs(self.folder, exist_ok=True)
        self.lines = []

    def save(self, kind, rid, image, suffix="", extra=""):
        file_name = "%s_%d%s.png" % (kind, rid, suffix)
        image.save(os.path.join(self.folder, file_name), optimize=True)
        line = "%s %d %s/%s" % (kind, rid, self.name, file_name)
        self.lines.append(line + (" " + extra if extra else ""))

    def save_gif(self, rid, frames, delay_ms):
        file_name = "gif_%d.gif" % rid
        path = os.path.join(self.folder, file_name)
        frames[0].save(path, save_all=True, append_images=frames[1:], duration=delay_ms,
                       loop=0, disposal=2, optimize=False)
        self.lines.append("gif %d %s/%s" % (rid, self.name, file_name))

    def write_manifest(self):
        path = os.path.join(ART, self.name + ".manifest")
        with open(path, "w", encoding="utf-8") as f:
            f.write("# kind id file [hot-spot x y]; written by generate_art.py\n")
            for line in sorted(self.lines, key=lambda l: (l.split()[0], int(l.split()[1]), l)):
                f.write(line + "\n")


# ---------------------------------------------------------------- drawing helpers

def text_size(draw, text, px):
    box = draw.textbbox((0, 0), text, font=font(px))
    return box[2] - box[0], box[3] - box[1], box[0], box[1]


def text_at(draw, xy, text, px, fill, anchor="la"):
    draw.text(xy, text, font=font(px), fill=fill, anchor=anchor)


def text_centred(draw, box, text, px, fill):
    x0, y0, x1, y1 = box
    draw.text(((x0 + x1) / 2, (y0 + y1) / 2), text, font=font(px), fill=fill, anchor="mm")


def card(width, height, back=WHITE, margin=6, radius=14):
    """A white card with a soft shadow, filling a dialog of the given pixel size."""
    image = Image.new("RGB", (width, height), WHITE)
    shadow = Image.new("L", (width, height), 0)
    ImageDraw.Draw(shadow).rounded_rectangle(
        (margin - 2, margin, width - margin + 2, height - margin + 4), radius + 2, fill=70)
    shadow = shadow.filter(ImageFilter.GaussianBlur(4))
    grey = Image.new("RGB", (width, height), (0xB8, 0xBC, 0xC4))
    image = Image.composite(grey, image, shadow)
    draw = ImageDraw.Draw(image)
    draw.rounded_rectangle((margin, margin, width - margin - 1, height - margin - 1), radius,
                           fill=back, outline=(0xEC, 0xEC, 0xEC))
    return image, draw


def rounded_key(width, height, colour, caption, px, caption_colour=WHITE, radius=None):
    image = Image.new("RGBA", (width, height), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    r = radius if radius is not None else min(8, height // 3)
    draw.rounded_rectangle((0, 0, width - 1, height - 1), r, fill=colour)
    if caption:
        text_centred(draw, (0, 0, width, height), caption, px, caption_colour)
    return image


def cross(draw, centre, half, width, fill):
    cx, cy = centre
    draw.line((cx - half, cy - half, cx + half, cy + half), fill=fill, width=width)
    draw.line((cx - half, cy + half, cx + half, cy - half), fill=fill, width=width)


def sign_circle(size, colour):
    image = Image.new("RGB", (size, size), WHITE)
    draw = ImageDraw.Draw(image)
    draw.ellipse((2, 2, size - 3, size - 3), fill=colour)
    return image, draw


def tick_picture(size):
    image, draw = sign_circle(size, SUCCESS)
    s = size / 72.0
    draw.line([(20 * s, 37 * s), (31 * s, 48 * s), (52 * s, 25 * s)], fill=WHITE,
              width=max(2, int(6 * s)), joint="curve")
    return image


def cross_picture(size):
    image, draw = sign_circle(size, HEADLINE)
    cross(draw, (size / 2, size / 2), size * 0.2, max(2, int(size / 12)), WHITE)
    return image


def hourglass_picture(size):
    image = Image.new("RGB", (size, size), WHITE)
    draw = ImageDraw.Draw(image)
    s = size / 108.0
    draw.ellipse((4 * s, 4 * s, 104 * s, 104 * s), fill=(0xFD, 0xF3, 0xDF))
    frame = (0x9A, 0x6B, 0x1F)
    draw.rectangle((32 * s, 22 * s, 76 * s, 28 * s), fill=frame)
    draw.rectangle((32 * s, 80 * s, 76 * s, 86 * s), fill=frame)
    glass = [(37 * s, 28 * s), (71 * s, 28 * s), (57 * s, 54 * s), (71 * s, 80 * s),
             (37 * s, 80 * s), (51 * s, 54 * s)]
    draw.polygon(glass, fill=WHITE, outline=frame)
    draw.polygon([(43 * s, 36 * s), (65 * s, 36 * s), (54 * s, 50 * s)], fill=GOLD)
    draw.polygon([(54 * s, 64 * s), (67 * s, 79 * s), (41 * s, 79 * s)], fill=GOLD)
    draw.line((54 * s, 52 * s, 54 * s, 70 * s), fill=GOLD, width=max(1, int(2 * s)))
    return image


def close_sign(size, colour, back=None):
    mode = "RGBA" if back is None else "RGB"
    image = Image.new(mode, (size, size), (0, 0, 0, 0) if back is None else back)
    draw = ImageDraw.Draw(image)
    draw.ellipse((1, 1, size - 2, size - 2), fill=colour)
    cross(draw, (size / 2, size / 2), size * 0.2, max(2, size // 12), WHITE)
    return image


def window_icon(size, colour, glyph):
    image = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.rounded_rectangle((0, 0, size - 1, size - 1), max(2, size // 5), fill=colour)
    text_centred(draw, (0, 0, size, size + size // 16), glyph, int(size * 0.72), WHITE)
    return image


def hand_cursor():
    """A pointing hand, 32 x 32, hot spot at the finger tip."""
    image = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    outline = (0, 0, 0, 255)
    fill = (255, 255, 255, 255)
    # index finger, the three folded fingers, the thumb and the palm
    draw.rounded_rectangle((9, 1, 14, 17), 3, fill=fill, outline=outline)
    draw.rounded_rectangle((14, 9, 18, 18), 2, fill=fill, outline=outline)
    draw.rounded_rectangle((18, 10, 22, 19), 2, fill=fill, outline=outline)
    draw.rounded_rectangle((22, 11, 26, 20), 2, fill=fill, outline=outline)
    draw.polygon([(9, 16), (4, 12), (2, 14), (8, 24)], fill=fill, outline=outline)
    draw.rounded_rectangle((7, 15, 26, 29), 5, fill=fill, outline=outline)
    draw.rectangle((10, 14, 25, 18), fill=fill)
    draw.line((14, 10, 14, 16), fill=outline)
    draw.line((18, 11, 18, 16), fill=outline)
    draw.line((22, 12, 22, 17), fill=outline)
    return image, (11, 1)


def spinner_frames(size, count, back):
    frames = []
    dots = 12
    for i in range(count):
        image = Image.new("RGB", (size, size), back)
        draw = ImageDraw.Draw(image)
        head = (i * dots) / count
        for d in range(dots):
            angle = 2 * math.pi * d / dots - math.pi / 2
            age = (head - d) % dots
            level = max(0.0, 1.0 - age / dots)
            colour = tuple(int(b + (g - b) * level) for g, b in zip(GOLD_DARK, back))
            r = 3 + 3 * level
            cx = size / 2 + math.cos(angle) * size * 0.36
            cy = size / 2 + math.sin(angle) * size * 0.36
            draw.ellipse((cx - r, cy - r, cx + r, cy + r), fill=colour)
        frames.append(image.convert("P", palette=Image.ADAPTIVE, colors=64))
    return frames


# ---------------------------------------------------------------- the payment library

KEY_W, KEY_H = 117, 44
LIBRARY_KEYS = [
    (8213, 8214, "确定"),
    (8217, 8218, "取消"),
    (8215, 8216, "确认收款"),
    (8221, 8222, "支付完成"),
    (8219, 8220, "取消支付"),
    (8229, 8230, "重试"),
    (8223, 8224, "获取验证码"),
    (8225, 8226, "重新获取"),
]


def library_keys(out):
    for hot, normal, caption in LIBRARY_KEYS:
        px = 20 if len(caption) <= 4 else 17
        out.save("icon", hot, rounded_key(KEY_W, KEY_H, GOLD_DARK, caption, px))
        out.save("icon", normal, rounded_key(KEY_W, KEY_H, GOLD, caption, px))
    # close key of the list dialogs: their keys are 13 x 13 dialog units
    out.save("icon", 8087, close_sign(26, (0x8A, 0x8A, 0x8A)))
    out.save("icon", 8086, close_sign(26, (0xC4, 0xC4, 0xC4)))
    # the membership query dialog: query key 30 x 14 dialog units, OK and cancel 50 x 14
    out.save("icon", 8200, rounded_key(52, 28, GOLD_DARK, "查询", 15, radius=5))
    out.save("icon", 8199, rounded_key(52, 28, GOLD, "查询", 15, radius=5))
    out.save("icon", 8201, close_sign(19, (0xB0, 0xB0, 0xB0)))
    out.save("icon", 8211, rounded_key(100, 28, GOLD_DARK, "确认发放积分", 14, radius=6))
    out.save("icon", 8210, rounded_key(100, 28, GOLD, "确认发放积分", 14, radius=6))
    out.save("icon", 8016, rounded_key(100, 28, GOLD_DARK, "确定", 16, radius=6))
    out.save("icon", 8070, rounded_key(100, 28, GOLD, "确定", 16, radius=6))
    out.save("icon", 8058, rounded_key(100, 28, (0x8C, 0x8C, 0x8C), "取消", 16, radius=6))
    out.save("icon", 8039, rounded_key(100, 28, (0xB4, 0xB4, 0xB4), "取消", 16, radius=6))


def library_icons(out):
    for size in (16, 32, 48):
        out.save("icon", 8011, window_icon(size, GOLD_DARK, "付"), suffix="_%d" % size)
    cursor, (hx, hy) = hand_cursor()
    out.save("cursor", 9010, cursor, extra="%d %d" % (hx, hy))


def library_pictures(out):
    out.save("bitmap", 9104, hourglass_picture(108))
    out.save("bitmap", 9105, tick_picture(72))
    out.save("bitmap", 9106, cross_picture(72))


def library_cards(out):
    out.save("bitmap", 9501, card(374, 374)[0])
    out.save("bitmap", 9502, card(374, 404)[0])
    out.save("bitmap", 9503, card(374, 200)[0])
    out.save("bitmap", 9504, card(262, 374)[0])
    out.save("bitmap", 9505, card(536, 374)[0])
    # the cash dialog: title, input box with its label and yuan sign, amount and change; the
    # box frames the typed amount (static 9313 at 144,108 to 316,152) with room round it
    image, draw = card(374, 374, back=CASH_BACK)
    text_at(draw, (54, 30), "现金收款", 24, (0x2D, 0x2D, 0x32))
    text_at(draw, (34, 130), "实收", 18, SECONDARY, anchor="lm")
    draw.rounded_rectangle((110, 102, 336, 158), 6, fill=WHITE, outline=(0xDD, 0xDD, 0xDD))
    text_at(draw, (122, 130), "￥", 22, (0x04, 0x00, 0x00), anchor="lm")
    text_at(draw, (34, 194), "订单金额", 18, LABEL, anchor="lm")
    text_at(draw, (322, 194), "元", 18, LABEL, anchor="lm")
    text_at(draw, (34, 238), "找零", 18, LABEL, anchor="lm")
    text_at(draw, (322, 238), "元", 18, LABEL, anchor="lm")
    out.save("bitmap", 9107, image)


# Where the main cashier dialog's fixed captions and panels lie, in pixels, so that they
# frame the controls of each layout (control rectangles of the templates, times two).
CASHIER_LARGE = dict(
    size=(1024, 720), icon=(24, 24, 28, 20), title=(62, 38, 22), rule=70,
    prompt=(56, 112, 26), amount_label=(56, 176, 20), unit=(392, 236, 26),
    field=(40, 326, 470, 402), field_hint=(56, 364, 18), logo_caption=(56, 470, 18),
    orders=(630, 80, 1000, 430), orders_title=(650, 102, 22),
    channels=(630, 446, 1000, 690), channels_caption=(650, 468, 18), radius=10, field_radius=8)
CASHIER_SMALL = dict(
    size=(720, 540), icon=(12, 29, 18, 13), title=(34, 38, 13), rule=56,
    prompt=(36, 78, 18), amount_label=(36, 120, 14), unit=(280, 190, 18),
    field=(28, 258, 330, 312), field_hint=(40, 285, 13), logo_caption=(36, 360, 13),
    orders=(446, 60, 704, 328), orders_title=(460, 84, 16),
    channels=(446, 340, 704, 526), channels_caption=(460, 358, 13), radius=7, field_radius=6)


def cashier_background(layout):
    """Main cashier dialog: the fixed captions and panels under the controls."""
    width, height = layout["size"]
    image = Image.new("RGB", (width, height), WHITE)
    draw = ImageDraw.Draw(image)
    draw.rectangle((0, 0, width - 1, height - 1), outline=(0xDD, 0xDD, 0xDD))
    # title bar; the version label follows the title
    x, y, d, px = layout["icon"]
    draw.ellipse((x, y, x + d, y + d), fill=GOLD_DARK)
    text_centred(draw, (x, y, x + d, y + d + 2), "付", px, WHITE)
    x, y, px = layout["title"]
    text_at(draw, (x, y), PRODUCT + "收银系统", px, (0x2D, 0x2D, 0x2D), anchor="lm")
    draw.line((0, layout["rule"], width, layout["rule"]), fill=LINE, width=2)
    # left: scan prompt, amount, code field, logo area
    x, y, px = layout["prompt"]
    text_at(draw, (x, y), "请扫描顾客手机上的付款码", px, (0x2D, 0x2D, 0x2D), anchor="lm")
    x, y, px = layout["amount_label"]
    text_at(draw, (x, y), "应收金额", px, LABEL, anchor="lm")
    x, y, px = layout["unit"]
    text_at(draw, (x, y), "元", px, AMOUNT, anchor="lm")
    r = layout["radius"]
    draw.rounded_rectangle(layout["field"], layout["field_radius"], fill=PANEL, outline=(0xD8, 0xD8, 0xD8))
    x, y, px = layout["field_hint"]
    text_at(draw, (x, y), "输入或扫描卡号", px, SECONDARY, anchor="lm")
    x, y, px = layout["logo_caption"]
    text_at(draw, (x, y), "支持以下扫码付款方式", px, LABEL, anchor="lm")
    # right: order panel and other channels
    draw.rounded_rectangle(layout["orders"], r, fill=PANEL)
    x, y, px = layout["orders_title"]
    text_at(draw, (x, y), "订单明细", px, (0x2D, 0x2D, 0x2D), anchor="lm")
    draw.rounded_rectangle(layout["channels"], r, fill=PANEL)
    x, y, px = layout["channels_caption"]
    text_at(draw, (x, y), "点击选择其他支付方式", px, LABEL, anchor="lm")
    return image


def wait_background(width, height, gif_top):
    s = width / 1024.0
    image = Image.new("RGB", (width, height), WAIT_BACK)
    draw = ImageDraw.Draw(image)
    draw.rectangle((0, 0, width - 1, height - 1), outline=(0xDD, 0xDD, 0xDD))
    text_centred(draw, (0, int(150 * s), width, int(230 * s)), PRODUCT + "收银系统", int(40 * s),
                 (0x2D, 0x2D, 0x2D))
    text_centred(draw, (0, gif_top + 80, width, gif_top + 130), "正在签到，请稍候……", int(24 * s),
                 SECONDARY)
    return image


def cash_key(width, height, active):
    image = Image.new("RGB", (width, height), PANEL)
    draw = ImageDraw.Draw(image)
    colour = GOLD if active else GREY_KEY
    d = width - 8
    draw.ellipse((4, 2, 4 + d, 2 + d), fill=colour)
    text_centred(draw, (4, 2, 4 + d, 4 + d), "￥", int(d * 0.6), WHITE)
    text_centred(draw, (0, d + 2, width, height), "现金", int(height * 0.22),
                 BODY if active else LABEL)
    return image


def library_cashier(out):
    out.save("bitmap", 9098, cashier_background(CASHIER_LARGE))
    out.save("bitmap", 9099, cashier_background(CASHIER_SMALL))
    out.save("bitmap", 9108, wait_background(1024, 720, 424))
    out.save("bitmap", 9109, wait_background(720, 540, 352))
    # help, close and order-details keys of the title bar and the order panel
    help_key = Image.new("RGB", (100, 32), WHITE)
    draw = ImageDraw.Draw(help_key)
    draw.rounded_rectangle((0, 0, 99, 31), 15, outline=(0xCC, 0xCC, 0xCC), fill=WHITE)
    text_centred(draw, (0, 0, 100, 32), "？ 帮助", 16, SECONDARY)
    out.save("bitmap", 9100, help_key)
    close_key = Image.new("RGB", (48, 32), WHITE)
    cross(ImageDraw.Draw(close_key), (24, 16), 8, 3, (0x8A, 0x8A, 0x8A))
    out.save("bitmap", 9101, close_key)
    details = Image.new("RGB", (80, 28), PANEL)
    text_centred(ImageDraw.Draw(details), (0, 0, 80, 28), "查看全部 >", 15, BLUE)
    out.save("bitmap", 9500, details)
    out.save("bitmap", 9103, cash_key(60, 78, True))
    out.save("bitmap", 9102, cash_key(44, 60, True))
    out.save("bitmap", 9506, cash_key(60, 78, False))
    out.save("bitmap", 9507, cash_key(44, 60, False))
    # the wait animation: 70 x 70, 30 frames of 3 hundredths of a second each
    out.save_gif(9001, spinner_frames(70, 30, WAIT_BACK), 30)


# ---------------------------------------------------------------- the assistant

ASSIST_KEYS = [
    (2027, 2028, "确定"),
    (2031, 2032, "取消"),
    (2033, 2034, "打印小票"),
]

# key pictures of the main dialogs: (large id, small id, caption, sign, colour)
ASSIST_MAIN_KEYS = [
    (155, 2104, "收款", "￥", (0xF2, 0x9B, 0x2C)),
    (141, 2101, "订单查询", "单", (0x3C, 0x8D, 0xE6)),
    (152, 2102, "交易汇总", "汇", (0x45, 0xB3, 0x7A)),
    (153, 2103, "电子发票", "票", (0xE4, 0x5C, 0x5C)),
    (156, 2105, "会员卡", "VIP", (0x8E, 0x63, 0xD6)),
    (140, 2100, "使用教程", "教", (0x2E, 0xA8, 0xB8)),
]


def assistant_key_picture(width, height, caption, sign, colour):
    image = Image.new("RGB", (width, height), PANEL)
    draw = ImageDraw.Draw(image)
    draw.rounded_rectangle((0, 0, width - 1, height - 1), width // 12, fill=WHITE,
                           outline=(0xE2, 0xE2, 0xE2))
    d = int(width * 0.52)
    x0 = (width - d) // 2
    y0 = int(height * 0.14)
    draw.ellipse((x0, y0, x0 + d, y0 + d), fill=colour)
    px = int(d * (0.34 if len(sign) > 1 else 0.5))
    text_centred(draw, (x0, y0, x0 + d, y0 + d + d // 12), sign, px, WHITE)
    text_centred(draw, (0, y0 + d, width, height), caption, int(width * 0.11), BODY)
    return image


def assistant_background(width, height, version_x):
    """version_x: where the main dialog's version label begins; the title ends before it."""
    s = width / 1000.0
    image = Image.new("RGB", (width, height), PANEL)
    draw = ImageDraw.Draw(image)
    draw.rectangle((0, 0, width, int(80 * s)), fill=WHITE)
    draw.line((0, int(80 * s), width, int(80 * s)), fill=LINE, width=2)
    draw.ellipse((int(24 * s), int(24 * s), int(56 * s), int(56 * s)), fill=BLUE)
    text_centred(draw, (int(24 * s), int(24 * s), int(56 * s), int(58 * s)), "助", int(22 * s),
                 WHITE)
    title = PRODUCT + "收银助手"
    px = int(24 * s)
    while px > 10 and int(66 * s) + text_size(draw, title, px)[0] + 8 > version_x:
        px -= 1
    text_at(draw, (int(66 * s), int(44 * s)), title, px, (0x2D, 0x2D, 0x2D), anchor="lm")
    return image


def assistant_tab(caption, selected, sign_colour):
    image = Image.new("RGB", (170, 64), WHITE if selected else (0xEE, 0xEE, 0xEE))
    draw = ImageDraw.Draw(image)
    colour = (0x2D, 0x2D, 0x2D) if selected else LABEL
    if sign_colour is not None:
        c = sign_colour if selected else GREY_KEY
        draw.rounded_rectangle((22, 20, 46, 40), 6, fill=c)
        draw.polygon([(28, 39), (26, 46), (34, 39)], fill=c)
        text_at(draw, (56, 32), caption, 20, colour, anchor="lm")
    else:
        text_centred(draw, (0, 0, 170, 64), caption, 20, colour)
    if selected:
        draw.rectangle((40, 58, 130, 61), fill=BLUE)
    return image


def qr_placeholder():
    image = Image.new("RGB", (248, 248), WHITE)
    draw = ImageDraw.Draw(image)
    grey = (0xC8, 0xC8, 0xC8)
    for x, y in ((40, 30), (148, 30), (40, 138)):
        draw.rectangle((x, y, x + 60, y + 60), outline=grey, width=8)
        draw.rectangle((x + 20, y + 20, x + 40, y + 40), fill=grey)
    for i in range(6):
        for j in range(6):
            if (i * 7 + j * 3) % 4 == 0:
                draw.rectangle((150 + i * 10, 140 + j * 10, 157 + i * 10, 147 + j * 10), fill=grey)
    text_centred(draw, (0, 206, 248, 240), "二维码加载失败", 20, LABEL)
    return image


def assistant_set(out):
    for size in (16, 32, 48):
        out.save("icon", 128, window_icon(size, BLUE, "助"), suffix="_%d" % size)
    for hot, normal, caption in ASSIST_KEYS:
        out.save("icon", hot, rounded_key(KEY_W, KEY_H, GOLD_DARK, caption, 20))
        out.save("icon", normal, rounded_key(KEY_W, KEY_H, GOLD, caption, 20))
    out.save("icon", 135, close_sign(26, (0x8A, 0x8A, 0x8A)))
    out.save("icon", 136, close_sign(26, (0xC4, 0xC4, 0xC4)))
    # the version labels of the main dialogs: 1093 at x 130 and 1113 at x 95 dialog units
    out.save("bitmap", 139, assistant_background(1000, 700, 260))
    out.save("bitmap", 2107, assistant_background(720, 540, 190))
    for large, small, caption, sign, colour in ASSIST_MAIN_KEYS:
        out.save("bitmap", large, assistant_key_picture(204, 210, caption, sign, colour))
        out.save("bitmap", small, assistant_key_picture(144, 148, caption, sign, colour))
    logo = Image.new("RGB", (174, 26), WHITE)
    draw = ImageDraw.Draw(logo)
    draw.ellipse((2, 3, 22, 23), fill=BLUE)
    text_at(draw, (28, 13), PRODUCT, 17, BLUE, anchor="lm")
    out.save("bitmap", 2108, logo)
    chat_green = (0x2A, 0xAE, 0x67)
    out.save("bitmap", 2116, assistant_tab("扫码登录", True, chat_green))
    out.save("bitmap", 2117, assistant_tab("扫码登录", False, chat_green))
    out.save("bitmap", 2118, assistant_tab("账号登录", True, None))
    out.save("bitmap", 2119, assistant_tab("账号登录", False, None))
    out.save("bitmap", 1065, qr_placeholder())
    # cash entry: amount caption marked as required, yen sign and grey zero, remark hint
    image, draw = card(374, 374)
    text_at(draw, (34, 131), "收款金额", 18, SECONDARY, anchor="lm")
    text_at(draw, (108, 131), "*", 18, HEADLINE, anchor="lm")
    text_at(draw, (146, 131), "￥", 18, SECONDARY, anchor="lm")
    text_at(draw, (172, 131), "0.00", 18, (0xC8, 0xC8, 0xC8), anchor="lm")
    text_at(draw, (34, 211), "备注", 18, SECONDARY, anchor="lm")
    text_at(draw, (172, 211), "请输入备注", 16, (0xC8, 0xC8, 0xC8), anchor="lm")
    out.save("bitmap", 2109, image)
    out.save("bitmap", 2114, card(374, 374)[0])
    out.save("bitmap", 2115, card(374, 404)[0])
    out.save("bitmap", 2110, hourglass_picture(108))
    out.save("bitmap", 2111, tick_picture(72))
    out.save("bitmap", 2112, cross_picture(72))


def program_icons(out):
    for size in (16, 32, 48):
        out.save("icon", 1, window_icon(size, (0x45, 0x4E, 0x5C), "台"), suffix="_%d" % size)
        out.save("icon", 2, window_icon(size, (0x45, 0xB3, 0x7A), "新"), suffix="_%d" % size)


def main():
    if not os.path.exists(FONT_FILE):
        sys.exit("generate_art: %s is missing (fonts-wqy-zenhei)" % FONT_FILE)
    library = Output("library")
    library_keys(library)
    library_icons(library)
    library_pictures(library)
    library_cards(library)
    library_cashier(library)
    library.write_manifest()
    assistant = Output("assistant")
    assistant_set(assistant)
    assistant.write_manifest()
    # console (1) and updater (2): program icons, kept for packaging; nothing embeds them
    programs = Output("programs")
    program_icons(programs)
    programs.write_manifest()


if __name__ == "__main__":
    main()
