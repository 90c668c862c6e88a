#!/usr/bin/python3
"""Reads every DXF file of a folder with independent readers and prints what they found, as
JSON: ezdxf (Debian's python3-ezdxf) loads each file and audits it, and reports the header's
units and extents, the entities per layer with their colour index, true colour and
lineweight, and the drawing's bounding box; LibreCAD prints each file to PDF and pdftoppm
renders the page, whose dark pixels are counted.

Usage: check_dxf_export.py FOLDER [--without-librecad]
"""

import json
import os
import shutil
import subprocess
import sys

import ezdxf
from ezdxf import bbox


def ezdxf_view(path):
    doc = ezdxf.readfile(path)
    auditor = doc.audit()
    header = doc.header
    layers = {}
    attributes = []
    for entity in doc.modelspace():
        layer = entity.dxf.layer
        layers[layer] = layers.get(layer, 0) + 1
        attributes.append([
            entity.dxftype(),
            layer,
            entity.dxf.get("color"),
            entity.dxf.get("true_color") if entity.dxf.hasattr("true_color") else None,
            entity.dxf.get("lineweight") if entity.dxf.hasattr("lineweight") else None,
        ])
    box = bbox.extents(doc.modelspace())
    return {
        "errors": [str(e.message) for e in auditor.errors],
        "fixes": [str(e.message) for e in auditor.fixes],
        "insunits": header.get("$INSUNITS"),
        "measurement": header.get("$MEASUREMENT"),
        "extmin": list(header.get("$EXTMIN", (0, 0, 0)))[:2],
        "extmax": list(header.get("$EXTMAX", (0, 0, 0)))[:2],
        "layers": layers,
        "entities": attributes,
        "bbox": [box.extmin.x, box.extmin.y, box.extmax.x, box.extmax.y] if box.has_data else None,
    }


def dark_pixels(pgm_path):
    with open(pgm_path, "rb") as pgm:
        data = pgm.read()
    # Binary PGM: "P5", width, height, maximum value, then one byte per pixel.
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    pixels = data[at + 1:]
    return sum(1 for value in pixels if value < 128)


def librecad_view(folder, names):
    if not shutil.which("librecad") or not shutil.which("pdftoppm"):
        return None
    subprocess.run(["xvfb-run", "-a", "librecad", "dxf2pdf", "-a", "-m"] + names, cwd=folder,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300, check=False)
    counts = {}
    for name in names:
        pdf = os.path.join(folder, name[:-4] + ".pdf")
        if not os.path.exists(pdf):
            counts[name] = -1
            continue
        stem = os.path.join(folder, name[:-4] + "_page")
        subprocess.run(["pdftoppm", "-r", "20", "-gray", "-singlefile", pdf, stem], check=True, timeout=120)
        counts[name] = dark_pixels(stem + ".pgm")
    return counts


def main():
    folder = sys.argv[1]
    names = sorted(n for n in os.listdir(folder) if n.endswith(".dxf"))
    report = {"files": {name: ezdxf_view(os.path.join(folder, name)) for name in names}}
    report["librecad"] = None if "--without-librecad" in sys.argv else librecad_view(folder, names)
    json.dump(report, sys.stdout)


if __name__ == "__main__":
    main()
