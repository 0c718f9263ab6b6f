#!/usr/bin/env python3
"""Each release file keeps within its budget, as built and stripped: the room that the
features still to come share. Names each file over it and by how much.

Usage: size_budget_check.py --limit BYTES FILE...
"""
import argparse
import os
import sys


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--limit", type=int, required=True)
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    over = 0
    for path in args.files:
        size = os.path.getsize(path)
        if size > args.limit:
            over += 1
            print(f"FAIL {path}: {size:,} bytes, {size - args.limit:,} over the budget of {args.limit:,}")
        else:
            print(f"{path}: {size:,} bytes, {args.limit - size:,} left of {args.limit:,}")
    return 1 if over else 0


if __name__ == "__main__":
    sys.exit(main())
