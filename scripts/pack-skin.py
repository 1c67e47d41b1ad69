#!/usr/bin/python3
"""Packs the skin folder into the archive that becomes resource "ZIPRES" 105.

usage: pack-skin.py SKIN_DIR OUT_ZIP

Flat, deflate, no comment; entries in a fixed order with a fixed time stamp and
fixed attributes, so the same skin gives the same bytes on every build. Every
picture has a twice-as-large partner for high-DPI screens, NAME@2x.png, packed
after the 96-DPI set.
"""
import os
import sys
import zipfile

ENTRIES = [
    "InputSettingInst.xml", "InputSettingUninst.xml", "ComboxInputSettingInst.xml",
    "bk_inst_finish.png", "bk_inst_on.png", "bk_uninst.png", "box_bk.png",
    "lb_start_logo.png", "lb_start_page.png", "lb_inst_on.png", "lb_inst_finish.png",
    "btnCustomDown.png", "btnCustomUp.png",
    "btn_inst_now_norm.png", "btn_inst_now_hove.png", "btn_inst_now_down.png",
    "btn_inst_finish_norm.png", "btn_inst_finish_hove.png", "btn_inst_finish_down.png",
    "btn_uninst.png",
    "btn_min_norm.png", "btn_min_hove.png", "btn_min_down.png",
    "btn_close_norm.png", "btn_close_hove.png", "btn_close_down.png",
    "btn_box_norm.png", "btn_box_hove.png", "btn_box_down.png",
    "ck_norm.png", "ck_hove.png", "ck_down.png",
    "uninstall_norm.png", "uninstall_hove.png", "uninstall_down.png",
    "comb_norm.png", "comb_hove.png",
    "prg_full.png", "lb_box_tip.png", "lb_sad.png", "lb_finish.png",
]
ENTRIES += [n[:-len(".png")] + "@2x.png" for n in ENTRIES if n.endswith(".png")]
STAMP = (2024, 1, 1, 0, 0, 0)


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    skin_dir, out = sys.argv[1], sys.argv[2]
    present = set(os.listdir(skin_dir))
    missing = [n for n in ENTRIES if n not in present]
    extra = sorted(present - set(ENTRIES))
    if missing or extra:
        # A file dropped into the folder but not listed would silently stay out.
        print(f"pack-skin: missing {missing}, not listed {extra}", file=sys.stderr)
        return 1
    tmp = out + ".tmp"
    with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for name in ENTRIES:
            info = zipfile.ZipInfo(name, STAMP)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 0
            info.external_attr = 0
            with open(os.path.join(skin_dir, name), "rb") as f:
                z.writestr(info, f.read())
    os.replace(tmp, out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
