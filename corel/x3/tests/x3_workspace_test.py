#!/usr/bin/env python3
"""Checks the CorelDRAW workspace transforms with xsltproc on fixture workspaces, the X3
toolbar's embedded button pictures, the add-in's icons, and that the X3 macro module has
the entry points the auto-import script and the installer call. Prints "N passed, N
failed"; exits 77 when xsltproc is missing."""
import base64
import os
import re
import shutil
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
X3 = os.path.dirname(HERE)
COREL = os.path.dirname(X3)
PAYLOAD = os.path.join(COREL, "addin", "Payload")
FIXTURES = os.path.join(HERE, "fixtures")
X3_ITEMS = {"d57ce57d-2bfd-4243-a4c7-c5dd7b027b3b": "BH_X3_SEND", "f0d11f32-8526-4002-9f96-422e5988f45d": "BH_X3_IMPORT",
            "c29f5011-82fc-429a-bce7-1dca3e8ab598": "BH_X3_BRIDGE_STATUS"}
X3_BAR = "3572344f-74d2-4079-91e5-08f618bb32e7"
HOST = "8fb26f01-34e1-4a70-96db-2f0c73df1531"


def transform(stylesheet, workspace_text):
    run = subprocess.run(["xsltproc", stylesheet, "-"], input=workspace_text.encode(), capture_output=True, check=True)
    return run.stdout.decode()


def twice(stylesheet, fixture):
    with open(os.path.join(FIXTURES, fixture), encoding="utf-8") as f:
        once = transform(stylesheet, f.read())
    return once, ET.fromstring(transform(stylesheet, once).encode())


def test_x3_toolbar_applied_twice_keeps_one_copy_and_replaces_by_guid():
    sheet = os.path.join(X3, "Brennholt_X3_Toolbar.xslt")
    once, root = twice(sheet, "workspace_x3.xml")
    guids = [i.get("guid") for i in root.iter("itemData")]
    assert sorted(guids) == sorted(["11111111-0000-0000-0000-000000000001"] + list(X3_ITEMS)), guids
    for item in root.iter("itemData"):
        if item.get("guid") in X3_ITEMS:
            assert item.get("dynamicCommand") == "Brennholt.BrennholtX3Bridge." + X3_ITEMS[item.get("guid")]
            assert item.get("dynamicCategory") == "2cc24a3e-fe24-4708-9a74-9c75406eebcd"
            assert (item.get("bmpCol"), item.get("bmpRow")) == ("7", "1022")
    assert [i.get("userCaption") for i in root.iter("itemData") if i.get("guid") in X3_ITEMS] == ["IMPORT", "SEND", "STATUS"], \
        "the old IMPORT is replaced in place, the others appended"
    bars = [b.get("guid") for b in root.iter("commandBarData")]
    assert bars == ["22222222-0000-0000-0000-000000000002", X3_BAR], bars
    bar = [b for b in root.iter("commandBarData") if b.get("guid") == X3_BAR][0]
    assert (bar.get("type"), bar.get("nonLocalizableName"), bar.get("userCaption"), bar.get("userCreated")) == \
        ("toolbar", "Brennholt", "Brennholt", "true")
    container = bar.find("container")
    assert container.get("floatWidth") == "32767"
    assert [i.get("guidRef") for i in container] == list(X3_ITEMS)
    assert "xmlns:" not in once, "no stylesheet namespaces leak into the workspace"

    _, bare = twice(sheet, "workspace_bare.xml")
    assert len(list(bare.iter("itemData"))) == 3 and len(list(bare.iter("commandBarData"))) == 1, "sections added when missing"


def test_x3_bitmaps_have_the_item_bitmap_container():
    with open(os.path.join(X3, "Brennholt_X3_Toolbar.xslt"), encoding="utf-8") as f:
        text = f.read()
    for tag, size in (("userSmallBitmap", 16), ("userLargeBitmap", 32)):
        blobs = re.findall("<%s>([^<]+)</%s>" % (tag, tag), text)
        assert len(blobs) == 3, tag
        for blob in blobs:
            data = base64.b64decode(blob)
            marker, version = struct.unpack_from("<HH", data, 0)
            name, zeros = data[4:20], data[20:28]
            info_size, palette_size, pixel_size = struct.unpack_from("<III", data, 28)
            assert (marker, version, name, zeros) == (0xFFFF, 1, b"WCmnUI_UIItemBmp", bytes(8))
            dib = data[40:]
            width, height, planes, bits = struct.unpack_from("<iiHH", dib, 4)
            colours = struct.unpack_from("<I", dib, 32)[0]
            assert (info_size, palette_size, pixel_size) == (40, 1024, size * size)
            assert (width, height, planes, bits, colours) == (size, size, 1, 8, 256)
            assert len(dib) == info_size + palette_size + pixel_size


def test_addin_workspace_files_applied_twice_keep_one_copy():
    _, app = twice(os.path.join(PAYLOAD, "AppUI.xslt"), "workspace_modern.xml")
    hosts = [i for i in app.iter("itemData") if i.get("guid") == HOST]
    assert len(hosts) == 1 and len(list(app.iter("itemData"))) == 2
    assert hosts[0].get("type") == "wpfhost" and hosts[0].get("width") == "1" and hosts[0].get("enable") == "true"
    assert hosts[0].get("hostedType") == "Addons\\Brennholt0153\\BrennholtCorelToolbar.dll,BrennholtCorelToolbar014.BrennholtBridgeHost"

    _, user = twice(os.path.join(PAYLOAD, "UserUI.xslt"), "workspace_modern.xml")
    bars = {b.get("guid"): [i.get("guidRef") for i in b.iter("item")] for b in user.iter("commandBarData")}
    assert bars["c2b44f69-6dec-444e-a37e-5dbf7ff43dae"] == ["33333333-0000-0000-0000-000000000003", HOST]
    assert bars["44444444-0000-0000-0000-000000000004"] == []


def test_addin_icons_are_24_bit_24_by_24_bitmaps():
    for name in ("brennholt", "add", "area", "perimeter", "count"):
        with open(os.path.join(PAYLOAD, "icons", name + ".bmp"), "rb") as f:
            data = f.read()
        assert data[:2] == b"BM" and struct.unpack_from("<I", data, 2)[0] == len(data)
        width, height, planes, bits, compression = struct.unpack_from("<iiHHI", data, 18)
        assert (width, height, planes, bits, compression) == (24, 24, 1, 24, 0), name


def test_x3_module_has_the_entry_points_its_callers_use():
    with open(os.path.join(X3, "Brennholt_X3_0_9_6.bas"), encoding="utf-8", newline="") as f:
        module = f.read()
    assert module.startswith('Attribute VB_Name = "BrennholtX3Bridge"\r\n')
    public = dict(re.findall(r"^Public Sub (\w+)\(([^)]*)\)", module, re.M))
    for entry in ("BH_X3_SEND", "BH_X3_IMPORT", "BH_X3_BRIDGE_STATUS"):
        assert public.get(entry) == "", entry + " takes no argument"
    assert re.fullmatch(r"ByVal \w+ As String", public.get("BH_X3_IMPORT_AUTO", "")), "the automatic import takes one text"
    listed = sorted(name for name, parameters in public.items() if parameters == "")
    assert listed == ["BH_X3_BRIDGE_STATUS", "BH_X3_IMPORT", "BH_X3_SEND"], "the macro list shows exactly the three commands: %s" % listed
    assert not re.search(r"^Public (Function|Property)", module, re.M)
    with open(os.path.join(COREL, "x3_trigger_script.cpp"), encoding="utf-8") as f:
        called = set(re.findall(r"BrennholtX3Bridge\.(\w+)", f.read()))
    with open(os.path.join(X3, "Brennholt_X3_Toolbar.xslt"), encoding="utf-8") as f:
        called |= set(re.findall(r"Brennholt\.BrennholtX3Bridge\.(\w+)", f.read()))
    assert called == {"BH_X3_SEND", "BH_X3_IMPORT", "BH_X3_IMPORT_AUTO", "BH_X3_BRIDGE_STATUS"}, called
    assert called <= set(public)
    assert 'BH_MODULE_VERSION As String = "x3-canonical-0.9.6.3-source-groups"' in module


def main():
    if shutil.which("xsltproc") is None:
        print("SKIPPED: xsltproc is not installed")
        return 77
    tests = [(n, f) for n, f in sorted(globals().items()) if n.startswith("test_")]
    failed = 0
    for name, test in tests:
        try:
            test()
        except Exception as error:  # a failing check or a failing transform
            failed += 1
            print("FAIL %s: %r" % (name, error))
    print("%d passed, %d failed" % (len(tests) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
