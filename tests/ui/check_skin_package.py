#!/usr/bin/python3
"""Host-side checks of the skin package.

  check_skin_package.py zip ARCHIVE
      Python's zipfile reads the archive: exactly the 79 entries (three skins,
      38 pictures, their 38 @2x partners), flat, deflate, no encryption, no
      comment, every CRC right.
  check_skin_package.py images GENERATOR SKIN_DIR ICON [SCREENS_DIR]
      Re-runs the picture generator into a temporary folder and compares its
      output with the committed pictures by size, mode and alpha use (the @2x
      set at twice the size of the 96-DPI one, truecolour or a palette with
      alpha); with
      SCREENS_DIR, also leaves the contact sheet and the window previews there.
"""
import os
import struct
import subprocess
import sys
import tempfile
import zipfile

from PIL import Image, ImageChops

SKINS = ["InputSettingInst.xml", "InputSettingUninst.xml", "ComboxInputSettingInst.xml"]
IMAGES = {
    "bk_inst_finish.png": (520, 391), "bk_inst_on.png": (520, 391), "bk_uninst.png": (498, 342),
    "box_bk.png": (353, 180), "lb_start_logo.png": (118, 118), "lb_start_page.png": (326, 58),
    "lb_inst_on.png": (348, 33), "lb_inst_finish.png": (348, 33),
    "btnCustomDown.png": (21, 21), "btnCustomUp.png": (21, 21),
    "btn_inst_now_norm.png": (150, 42), "btn_inst_now_hove.png": (150, 42), "btn_inst_now_down.png": (150, 42),
    "btn_inst_finish_norm.png": (100, 34), "btn_inst_finish_hove.png": (100, 34),
    "btn_inst_finish_down.png": (100, 34), "btn_uninst.png": (100, 34),
    "btn_min_norm.png": (23, 23), "btn_min_hove.png": (23, 23), "btn_min_down.png": (23, 23),
    "btn_close_norm.png": (23, 23), "btn_close_hove.png": (23, 23), "btn_close_down.png": (23, 23),
    "btn_box_norm.png": (84, 36), "btn_box_hove.png": (84, 36), "btn_box_down.png": (84, 36),
    "ck_norm.png": (15, 15), "ck_hove.png": (15, 15), "ck_down.png": (15, 15),
    "uninstall_norm.png": (15, 15), "uninstall_hove.png": (15, 15), "uninstall_down.png": (15, 15),
    "comb_norm.png": (366, 34), "comb_hove.png": (366, 34), "prg_full.png": (443, 9),
    "lb_box_tip.png": (35, 35), "lb_sad.png": (72, 72), "lb_finish.png": (72, 72),
}
IMAGES.update({n[:-4] + "@2x.png": (w * 2, h * 2) for n, (w, h) in list(IMAGES.items())})
ICON_SIZES = {128, 96, 72, 64, 48, 32, 24, 16}

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def check_zip(path):
    with zipfile.ZipFile(path) as z:
        infos = z.infolist()
        check(len(infos) == 79, f"{len(infos)} entries, 79 expected")
        names = [i.filename for i in infos]
        check(sorted(names) == sorted(SKINS + list(IMAGES)), f"entry names differ: {sorted(names)}")
        check(len(set(names)) == len(names), "duplicate names")
        check(z.comment == b"", "archive comment present")
        for i in infos:
            check("/" not in i.filename and "\\" not in i.filename and not i.is_dir(), f"{i.filename}: not flat")
            check(i.compress_type == zipfile.ZIP_DEFLATED, f"{i.filename}: method {i.compress_type}")
            check(not i.flag_bits & 0x1, f"{i.filename}: encrypted")
        bad = z.testzip()
        check(bad is None, f"{bad}: CRC or data damaged")


def image_facts(im):
    alpha = im.convert("RGBA").getchannel("A")
    lo, hi = alpha.getextrema()
    return {"size": im.size, "mode": im.mode, "see_through": lo < 255, "visible": hi >= 128}


def check_images(generator, skin_dir, icon, screens=None):
    with tempfile.TemporaryDirectory() as tmp:
        out_dir, out_icon = os.path.join(tmp, "skin"), os.path.join(tmp, "setup.ico")
        cmd = [sys.executable, generator, out_dir, out_icon]
        if screens:
            cmd += ["--sheet", os.path.join(screens, "skin-pictures.png"),
                    "--preview", os.path.join(screens, "skin-preview.png"), "--skins", skin_dir]
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
        made = sorted(os.listdir(out_dir))
        check(made == sorted(IMAGES), f"generator made {made}")
        for name, size in IMAGES.items():
            with Image.open(os.path.join(out_dir, name)) as fresh, Image.open(os.path.join(skin_dir, name)) as kept:
                f, k = image_facts(fresh), image_facts(kept)
                # The 2x set may be a palette with alpha where that loses nothing that shows.
                modes = ("RGBA", "P") if "@2x" in name else ("RGBA",)
                check(f["size"] == size and f["mode"] in modes, f"{name}: generated {f['size']} {f['mode']}")
                check(f["see_through"] and f["visible"], f"{name}: generated picture without alpha use")
                check(f == k, f"{name}: committed {k} differs from generated {f}")
        # The 2x set shows what the 96-DPI set shows: halved with the same
        # area filter it lands within a few levels of it (the soft shadows
        # are blurred at each set's own resolution).
        for name in IMAGES:
            if "@2x" in name:
                continue
            with Image.open(os.path.join(skin_dir, name)) as one, \
                    Image.open(os.path.join(skin_dir, name[:-4] + "@2x.png")) as two:
                halved = two.convert("RGBA").convert("RGBa").resize(one.size, Image.BOX)
                diff = ImageChops.difference(one.convert("RGBa"), halved)
                worst = max(hi for _, hi in diff.getextrema())
                check(worst <= 10, f"{name}: @2x halved differs by up to {worst}")
        for path in (out_icon, icon):
            data = open(path, "rb").read()
            _, kind, count = struct.unpack_from("<HHH", data, 0)
            entries = [struct.unpack_from("<BBBBHHII", data, 6 + 16 * i) for i in range(count)]
            sizes = {e[0] or 256 for e in entries}
            check(kind == 1 and sizes == ICON_SIZES, f"{path}: icon sizes {sorted(sizes)}")
            check(all(e[5] == 32 for e in entries), f"{path}: not all 32-bit")
            # What each frame holds: a 32-bit RGBA PNG from 64 pixels up, a
            # 32-bit bitmap below.
            for e in entries:
                size, frame = e[0] or 256, data[e[7]:e[7] + e[6]]
                if frame[:8] == b"\x89PNG\r\n\x1a\n":
                    w, h, depth, colour = struct.unpack_from(">IIBB", frame, 16)
                    check(size >= 64 and (w, h, depth, colour) == (size, size, 8, 6),
                          f"{path}: {size}px PNG frame {w}x{h} depth {depth} colour type {colour}")
                else:
                    hdr, w, h, _, bits = struct.unpack_from("<IiiHH", frame, 0)
                    check(size < 64 and (hdr, w, h, bits) == (40, size, 2 * size, 32),
                          f"{path}: {size}px bitmap frame {w}x{h // 2} at {bits} bits")


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "zip":
        check_zip(sys.argv[2])
    elif len(sys.argv) in (5, 6) and sys.argv[1] == "images":
        check_images(*sys.argv[2:])
    else:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
