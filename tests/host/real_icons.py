"""The real icons and cursors of the machine, for sweeps that hold the plug-in to them:
the Debian packages' files, those wrestool takes out of Wine's DLLs and programs, and
ImageMagick's and icotool's."""

import os
import shutil
import struct
import subprocess


def debian_icons():
    packages = subprocess.run(["dpkg-query", "-W", "-f", "${binary:Package}\n"], capture_output=True, text=True).stdout
    listed = subprocess.run(["xargs", "dpkg", "-L"], input=packages, capture_output=True, text=True).stdout
    return sorted({p for p in listed.splitlines() if p.lower().endswith((".ico", ".cur")) and os.path.isfile(p)})


def wine_icons(folder):
    roots = ["/usr/lib/x86_64-linux-gnu/wine/x86_64-windows", "/usr/lib/i386-linux-gnu/wine/i386-windows"]
    if shutil.which("wrestool") is None:
        return []
    for root in filter(os.path.isdir, roots):
        out = os.path.join(folder, os.path.basename(root))
        os.makedirs(out, exist_ok=True)
        for name in os.listdir(root):
            if name.endswith((".dll", ".exe")):
                for kind in ("14", "12"):
                    subprocess.run(["wrestool", "-x", "-t", kind, "-o", out + "/", os.path.join(root, name)],
                                   capture_output=True)
    return sorted(os.path.join(d, f) for d, _, files in os.walk(folder) for f in files if f.endswith((".ico", ".cur")))


def wine_programs():
    """Every PE module of Wine's: its 16-bit ones carry NE modules inside, which the
    plug-in does not look for."""
    roots = ["/usr/lib/x86_64-linux-gnu/wine/x86_64-windows", "/usr/lib/i386-linux-gnu/wine/i386-windows"]
    paths = sorted(os.path.join(root, name) for root in filter(os.path.isdir, roots) for name in os.listdir(root)
                   if not name.endswith("16"))

    def is_program(path):
        with open(path, "rb") as f:
            return f.read(2) == b"MZ"

    return [p for p in paths if is_program(p)]


def tool_icons(folder):
    if shutil.which("convert") is None or shutil.which("icotool") is None:
        return []
    p = lambda name: os.path.join(folder, name)
    tools = [["convert", "-size", "256x256", "gradient:red-blue", "PNG32:" + p("big.png")],
             ["convert", p("big.png"), "-resize", "32x32", "PNG32:" + p("small.png")],
             ["convert", "-size", "48x48", "gradient:yellow-green", "-colors", "200", "PNG8:" + p("pal.png")],
             ["convert", p("big.png"), "-define", "icon:auto-resize=256,128,64,48,32,24,16", p("magick.ico")],
             ["convert", p("pal.png"), "BMP3:" + p("pal.bmp")],
             ["convert", p("pal.bmp"), p("magick-bmp.ico")],
             ["icotool", "-c", "-o", p("tools.ico"), "-b", "32", p("small.png"), "-b", "8", p("pal.png"), "-b", "4",
              p("pal.png"), "-b", "1", p("pal.png"), "-r", p("big.png")],
             ["icotool", "-c", "--cursor", "-o", p("tools.cur"), "--hotspot-x=3", "--hotspot-y=4", p("small.png")]]
    for command in tools:
        subprocess.run(command, check=True, capture_output=True)
    return [p("magick.ico"), p("magick-bmp.ico"), p("tools.ico"), p("tools.cur")]


def real_containers(folder):
    """The icon and cursor files of each source, by the source's name; those of Wine's
    modules and of the tools are made in `folder`."""
    found = {"Debian packages": debian_icons(),
             "Wine's DLLs and programs": wine_icons(os.path.join(folder, "wine")),
             "ImageMagick and icotool": tool_icons(folder)}
    return {source: [p for p in paths if is_container(p)] for source, paths in found.items()}


def is_container(path):
    with open(path, "rb") as f:
        head = f.read(6)
    return len(head) == 6 and struct.unpack("<HH", head[:4]) in ((0, 1), (0, 2))
