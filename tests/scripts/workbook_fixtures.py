#!/usr/bin/python3
"""Writes the workbooks of the user import tests into the folder given as the argument.

users.xls (xlwt): a header row, then column C holds text, a number, a date, a boolean, an
error, a blank cell, a name with blanks around it, a repeat, a non-ASCII name and a name too
long for a user; column D holds names that must not be read; a second sheet holds a name that
must not be read.
range.xls / range.xlsx: the used range is B3:C10, names in C3..C10.
dates.xls / dates1904.xls (xlwt): column C holds a date, a date with a time and a time, in the
1900 and in the 1904 date system.
encrypted.xlsx: what a spreadsheet program writes for a workbook with a password: a compound
file with the streams EncryptionInfo and EncryptedPackage (here of random bytes).
users.xlsx (openpyxl): a chart sheet before the first worksheet, then the same kinds of cells
as users.xls with real booleans and errors, and a name longer than the user dialog allows.
"""
import datetime
import os
import struct
import sys

import openpyxl
import openpyxl.chart
import xlwt

LONG_NAME = "L" * 70


def write_xls(folder):
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Users")
    sheet.write(0, 0, "No")
    sheet.write(0, 1, "Id")
    sheet.write(0, 2, "Name")
    date_style = xlwt.easyxf(num_format_str="YYYY-MM-DD")
    rows = [
        ("text", "Alice"),
        ("number", 42),
        ("date", datetime.date(2024, 5, 17)),
        ("boolean", True),
        ("error", None),
        ("blank", None),
        ("blanks around", "  Bob  "),
        ("repeat", "Alice"),
        ("non-ASCII", "Zoë"),
        ("too long", LONG_NAME),
    ]
    for index, (kind, value) in enumerate(rows, start=1):
        sheet.write(index, 0, index)
        sheet.write(index, 3, "NotAName%d" % index)
        if kind == "date":
            sheet.write(index, 2, value, date_style)
        elif kind == "error":
            sheet.row(index).set_cell_error(2, 0x2A)  # #N/A
        elif kind == "blank":
            sheet.write(index, 2)
        else:
            sheet.write(index, 2, value)
    other = book.add_sheet("Other")
    other.write(1, 2, "Mallory")
    book.save(os.path.join(folder, "users.xls"))

    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Range")
    for row in range(2, 10):
        sheet.write(row, 1, row + 1)
        sheet.write(row, 2, "R%d" % (row + 1))
    book.save(os.path.join(folder, "range.xls"))

    for name, dates_1904 in (("dates.xls", False), ("dates1904.xls", True)):
        book = xlwt.Workbook(encoding="utf-8")
        book.dates_1904 = dates_1904
        sheet = book.add_sheet("Dates")
        sheet.write(0, 2, "Name")
        sheet.write(1, 2, datetime.date(2024, 5, 17), xlwt.easyxf(num_format_str="YYYY-MM-DD"))
        sheet.write(2, 2, datetime.datetime(2024, 5, 17, 6, 0, 0),
                    xlwt.easyxf(num_format_str="YYYY-MM-DD HH:MM:SS"))
        sheet.write(3, 2, datetime.time(18, 0, 0), xlwt.easyxf(num_format_str="HH:MM:SS"))
        book.save(os.path.join(folder, name))


def write_xlsx(folder):
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Users"
    sheet.append(["No", "Id", "Name", "Other"])
    values = ["Alice", 42, datetime.date(2024, 5, 17), True, "#N/A", None, "  Bob  ", "Alice",
              "Zoë", LONG_NAME, False, "#DIV/0!", "Carol", "Alexandra Konstantinopoulou"]
    for index, value in enumerate(values, start=2):
        sheet.cell(row=index, column=1, value=index - 1)
        sheet.cell(row=index, column=3, value=value)
        sheet.cell(row=index, column=4, value="NotAName%d" % index)
    chart = openpyxl.chart.BarChart()
    chart.add_data(openpyxl.chart.Reference(sheet, min_col=1, min_row=2, max_row=5))
    chartsheet = book.create_chartsheet("Chart", 0)
    chartsheet.add_chart(chart)
    other = book.create_sheet("Other")
    other["C2"] = "Mallory"
    book.save(os.path.join(folder, "users.xlsx"))

    book = openpyxl.Workbook()
    sheet = book.active
    for row in range(3, 11):
        sheet.cell(row=row, column=2, value=row)
        sheet.cell(row=row, column=3, value="R%d" % row)
    book.save(os.path.join(folder, "range.xlsx"))


def directory_entry(name, kind, right, child, start, size):
    encoded = (name + "\0").encode("utf-16-le") if name else b""
    entry = encoded.ljust(64, b"\0")
    entry += struct.pack("<HBB", len(encoded), kind, 1)
    nostream = 0xFFFFFFFF
    entry += struct.pack("<III", nostream, right, child)
    entry += b"\0" * 16 + struct.pack("<I", 0) + b"\0" * 16
    entry += struct.pack("<IQ", start, size)
    return entry


def write_encrypted_xlsx(folder):
    """A version 3 compound file: sector 0 the allocation table, sector 1 the directory,
    sectors 2-9 and 10-17 the two streams of 4096 bytes each (not in the mini stream)."""
    free, end, fat_sector, nostream = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFF
    header = b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + b"\0" * 16
    header += struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6) + b"\0" * 6
    header += struct.pack("<IIIIIIIII", 0, 1, 1, 0, 4096, end, 0, end, 0)
    header += struct.pack("<I", 0) + struct.pack("<I", free) * 108
    fat = [fat_sector, end]
    fat += list(range(3, 10)) + [end] + list(range(11, 18)) + [end]
    fat += [free] * (128 - len(fat))
    directory = directory_entry("Root Entry", 5, nostream, 1, end, 0)
    directory += directory_entry("EncryptionInfo", 2, 2, nostream, 2, 4096)
    directory += directory_entry("EncryptedPackage", 2, nostream, nostream, 10, 4096)
    directory += directory_entry("", 0, nostream, nostream, 0, 0)
    with open(os.path.join(folder, "encrypted.xlsx"), "wb") as out:
        out.write(header)
        out.write(struct.pack("<128I", *fat))
        out.write(directory)
        out.write(os.urandom(8192))


def main():
    folder = sys.argv[1]
    write_xls(folder)
    write_xlsx(folder)
    write_encrypted_xlsx(folder)


if __name__ == "__main__":
    main()
