#!/usr/bin/python3
"""Writes a man page from sections of Markdown files (README.md, the user
manual's chapters), so that the page and its sources never drift apart.

usage: readme2man.py OUT NAME VERSION "SUMMARY" "SEE ALSO" FILE#SECTION...

Each section named (a "## " heading of FILE, with its "### " subsections)
becomes a section of the page.  Handles the Markdown the README uses: paragraphs,
indented code blocks, "- " and "1. " lists, tables, `code`, **bold**, *em*.
A section that the README does not have is an error.
"""
import re
import sys


def inline(text):
    text = text.replace("\\", "\\e")
    out = []
    for i, part in enumerate(re.split(r"`([^`]*)`", text)):
        if i % 2:
            out.append("\\fB" + part.replace("-", "\\-") + "\\fR")
        else:
            part = re.sub(r"\*\*(.+?)\*\*", r"\\fB\1\\fR", part)
            part = re.sub(r"(?<![\w*])\*(\S.*?)\*(?!\w)", r"\\fI\1\\fR", part)
            part = re.sub(r"\[([^\]]+)\]\([^)]*\)", r"\1", part)
            out.append(part)
    return "".join(out)


def line(text):
    """One roff text line; a leading . or ' would read as a request."""
    return "\\&" + text if text[:1] in (".", "'") else text


def section(path, title):
    lines = open(path, encoding="utf-8").read().splitlines()
    try:
        start = lines.index("## " + title) + 1
    except ValueError:
        sys.exit(f"readme2man: {path} has no section \"## {title}\"")
    end = next((i for i in range(start, len(lines)) if lines[i].startswith("## ")), len(lines))
    return lines[start:end]


def convert(body):
    out, para = [], []

    def flush():
        if para:
            out.extend([".PP", line(inline(" ".join(s.strip() for s in para)))])
            para.clear()

    i = 0
    while i < len(body):
        s = body[i]
        if not s.strip() or s.startswith("!["):  # pictures stay in the manual
            flush()
            i += 1
        elif s.startswith("### "):
            flush()
            out.append(".SS " + inline(s[4:]))
            i += 1
        elif s.startswith("```"):
            flush()
            i += 1
            out += [".PP", ".nf", ".RS 4"]
            while i < len(body) and not body[i].startswith("```"):
                out.append(line(body[i].replace("\\", "\\e").replace("-", "\\-")))
                i += 1
            out += [".RE", ".fi"]
            i += 1
        elif s.startswith("    ") and not para:
            out += [".PP", ".nf", ".RS 4"]
            while i < len(body) and (body[i].startswith("    ") or not body[i].strip()):
                if not body[i].strip() and not (i + 1 < len(body) and body[i + 1].startswith("    ")):
                    break
                out.append(line(body[i][4:].replace("\\", "\\e").replace("-", "\\-")))
                i += 1
            out += [".RE", ".fi"]
        elif s.startswith("|"):
            flush()
            rows = []
            while i < len(body) and body[i].startswith("|"):
                cells = [c.strip() for c in body[i].strip("|").split("|")]
                if not all(re.fullmatch(r":?-+:?", c) for c in cells):
                    rows.append(cells)
                i += 1
            for cells in rows[1:]:
                out += [".TP", line(inline(cells[0])), line(inline(" ".join(cells[1:])))]
        elif re.match(r"(- |\d+\. )", s):
            flush()
            m = re.match(r"(- |\d+\. )", s)
            mark = "\\(bu" if m.group(1) == "- " else m.group(1).strip()
            item = [s[len(m.group(1)):]]
            i += 1
            while i < len(body) and body[i].startswith("  ") and not body[i].startswith("    " * 1 + "  "):
                item.append(body[i])
                i += 1
            out += [f".IP {mark} 4", line(inline(" ".join(t.strip() for t in item)))]
            # An indented block inside the item (a command example).
            while i + 1 < len(body) and not body[i].strip() and body[i + 1].startswith("      "):
                i += 1
                out += [".RS 4", ".nf"]
                while i < len(body) and (body[i].startswith("      ") or
                                         (not body[i].strip() and i + 1 < len(body) and body[i + 1].startswith("      "))):
                    out.append(line(body[i][6:].replace("\\", "\\e").replace("-", "\\-")))
                    i += 1
                out += [".fi", ".RE"]
        else:
            para.append(s)
            i += 1
    flush()
    return out


def main():
    out_file, name, version, summary, see_also, *sections = sys.argv[1:]
    page = [f'.TH {name.upper()} 1 "" "{name} {version}" "User Commands"',
            ".SH NAME", f"{name} \\- {summary}"]
    for where in sections:
        path, title = where.split("#", 1)
        page.append(".SH " + inline(title.upper()))
        page += convert(section(path, title))
    page += [".SH SEE ALSO", inline(see_also)]
    with open(out_file, "w", encoding="utf-8") as f:
        f.write("\n".join(page) + "\n")


if __name__ == "__main__":
    main()
