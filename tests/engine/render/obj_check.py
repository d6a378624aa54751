#!/usr/bin/env python3
"""Reads a Wavefront OBJ and the MTL it names and prints one summary line:
vertices faces usemtl-sequence mtllib materials(name:r,g,b,d) bad-indices"""
import os
import sys


def main(path):
    verts, faces, uses, mtllib, bad = 0, 0, [], None, 0
    face_indices = []
    with open(path) as f:
        for line in f:
            words = line.split()
            if not words or words[0].startswith("#"):
                continue
            if words[0] == "v":
                [float(w) for w in words[1:4]]
                verts += 1
            elif words[0] == "f":
                faces += 1
                face_indices.extend(int(w.split("/")[0]) for w in words[1:])
            elif words[0] == "usemtl":
                uses.append(words[1])
            elif words[0] == "mtllib":
                mtllib = words[1]
    bad = sum(1 for i in face_indices if i < 1 or i > verts)
    mats = []
    with open(os.path.join(os.path.dirname(path), mtllib)) as f:
        for line in f:
            words = line.split()
            if not words:
                continue
            if words[0] == "newmtl":
                mats.append([words[1]])
            elif words[0] in ("Kd", "d"):
                mats[-1].append(",".join(words[1:]))
    print(verts, faces, ",".join(uses), mtllib, " ".join(":".join(m) for m in mats), bad)


main(sys.argv[1])
