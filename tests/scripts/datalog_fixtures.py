#!/usr/bin/env python3
"""Builds instrument log records of every kind, independently of the C++ decoder, with their
CRC-8 from crcmod, and prints one row per record:

    name <TAB> record hex <TAB> mode <TAB> unit,decimals,gas or - <TAB> result <TAB> line

The expected record line is formatted here from the same small tables the C++ test uses
(sensor names, unit names, interface words), so the two only agree when both follow the
record layouts and line wordings."""
import struct
import crcmod

crc8 = crcmod.mkCrcFun(0x107, initCrc=0x00, rev=False, xorOut=0x00)  # CRC-8/SMBUS

SENSORS = {0x01: "CO", 0x02: "H2S", 0x03: "O2", 0x19: "LEL"}
UNITS = ["", "10^-6", "ppm", "%", "%LEL", "mg/m\u00b3", "\u03bcmol/mol", "ppb", "\u03bcg/m\u00b3",
         "%VOL", "\u00baC", "\u00baF"]
GAS_WEIGHTS = {1: 28.01, 2: 34.08, 40: 16.04}
EVENTS = {0x71: "High", 0x73: "Low", 0x77: "STEL", 0x7F: "TWA"}


def unit_name(unit):
    return UNITS[unit & 0xFF] if (unit & 0xFF) < len(UNITS) else ""


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def record(kind, payload, crc=None):
    body = bytes(payload)
    return bytes([kind, crc8(body) if crc is None else crc]) + body


def dt(year=2024, month=3, day=5, hour=8, minute=9, second=10):
    return struct.pack(">HBBBBB", year, month, day, hour, minute, second)


def dt_text(year=2024, month=3, day=5, hour=8, minute=9, second=10):
    return f"{month:02d}/{day:02d}/{year:04d} {hour:02d}:{minute:02d}:{second:02d}"


def pad(data, size=30):
    assert len(data) <= size, len(data)
    return bytes(data) + bytes(size - len(data))


# --- value texts -----------------------------------------------------------------------------

def codec_decode(unit, raw, mw):
    """Value codec decode in single precision."""
    r = f32(raw)
    if unit in (1, 2, 6):
        return f32(r / 1000.0)
    if unit in (3, 9):
        return f32(raw / 10000000.0)
    if unit == 4:
        return f32(r / 500000.0)
    if unit == 5:
        return -1.0 if mw <= 0 else f32(f32(r * f32(mw)) / f32(f32(24.4651) * 1000.0))
    if unit == 8:
        return -1.0 if mw <= 0 else f32(f32(r * f32(mw)) / f32(24.4651))
    return r


def bumpcal_decode(unit, raw, mw):
    if unit == 0 or unit >= 10:
        return -1.0
    if unit == 7:
        return f32(raw & 0xFFFFFFFF)
    return codec_decode(unit, raw, mw)


def value_text(value, decimals, unit):
    text = f"{value:.{decimals}f} ({unit_name(unit)})"
    return text[:31]


def float_number_text(x, dp):
    sign = "-" if x < 0 else ""
    x = abs(x)
    n = int(x)
    if dp == 0:
        return f"{sign}{n}"
    f = int((x - n) * 10 ** dp)
    return f"{sign}{n}.{f:0{dp}d}"


def signed32(v):
    return v - (1 << 32) if v & 0x80000000 else v


# --- records ---------------------------------------------------------------------------------

rows = []


def add(name, rec, result, line="", mode=5, fmt=None):
    fmt_text = "-" if fmt is None else ",".join(str(v) for v in fmt)
    rows.append((name, rec.hex(), str(mode), fmt_text, str(result), line))


# Alarm records (kinds 1, 9, 10, 16).
def alarm_payload(sensor=0x01, code=0x71, start=dt(), value1=1234, peak=12500,
                  stop=dt(2024, 3, 6, 9, 9, 10), tail=struct.pack(">I", 99) + b"\0"):
    return pad(struct.pack(">HB", sensor, code) + start + struct.pack(">II", value1, peak) + stop + tail)


peak_value = codec_decode(2, 12500, 0)
add("alarm kind 1 high, 25 hours", record(1, alarm_payload()), 0,
    f"CO sensor High, start at {dt_text()}, stop at {dt_text(2024, 3, 6, 9, 9, 10)}, "
    f"peak reading = {float_number_text(peak_value, 1)} ppm.", fmt=(2, 1, 1))
add("alarm kind 1 STEL in percent", record(1, alarm_payload(sensor=0x03, code=0x77, peak=209000000)), 0,
    f"O2 sensor STEL, start at {dt_text()}, stop at {dt_text(2024, 3, 6, 9, 9, 10)}, "
    f"peak reading = {float_number_text(codec_decode(3, 209000000, 0), 1)} %.", fmt=(3, 1, 0))
add("alarm start year 2014", record(1, alarm_payload(start=dt(2014))), 8)
add("alarm stop minute 60", record(1, alarm_payload(stop=dt(minute=60))), 8)
add("alarm event code 0x72", record(1, alarm_payload(code=0x72)), 7)
add("alarm undefined sensor", record(1, alarm_payload(sensor=0x2E)), 6)
add("alarm of 33 bytes", record(1, alarm_payload() + b"\0"), 5)
add("alarm kind 9 has no line", record(9, alarm_payload(tail=bytes([0, 0, 1, 0x23, 0x45]))), 0)
add("alarm kind 10 has no line", record(10, alarm_payload(tail=bytes([0x12, 0x34, 0x5F, 0, 0]))), 0)
add("alarm kind 16 has no line", record(16, alarm_payload()), 0)


# Status records (kind 2).
def status_payload(power=1, keys=0x07, low=0, charger=0, volts=3.5, time=dt()):
    return pad(time + bytes([power, keys, low, charger]) + struct.pack(">f", volts))


add("status power on, three keys", record(2, status_payload()), 0,
    f"Power On at {dt_text()} Mode Key, Yes Key, No Key Pressed")
add("status power on, mode and no keys", record(2, status_payload(keys=0x05)), 0,
    f"Power On at {dt_text()} Mode Key, No Key Pressed")
add("status power off, battery not low", record(2, status_payload(power=0, keys=0)), 0,
    f"Power Off at {dt_text()} due to battery not low.")
add("status power off, battery low", record(2, status_payload(power=0, keys=0, low=1)), 0,
    f"Power Off at {dt_text()} due to battery low.")
add("status voltage 0.0 accepted", record(2, status_payload(power=0, keys=0, volts=0.0)), 0,
    f"Power Off at {dt_text()} due to battery not low.")
add("status bad date", record(2, status_payload(time=dt(month=13))), 6)
add("status power 2", record(2, status_payload(power=2)), 7)
add("status keys 0x08", record(2, status_payload(keys=0x08)), 8)
add("status battery low 2", record(2, status_payload(low=2)), 9)
add("status charger 2", record(2, status_payload(charger=2)), 10)
add("status voltage 6.0", record(2, status_payload(volts=6.0)), 11)


# Battery records (kind 3).
def battery_payload(volts=3.7, run=3725):
    return pad(dt() + struct.pack(">fI", volts, run))


add("battery low, run time 3725 s", record(3, battery_payload()), 0,
    f"Battery low at {dt_text()}, battery voltage =  {f32(3.7):.2f} V, run time =  1:02:05.")
add("battery voltage 0.0", record(3, battery_payload(volts=0.0)), 7)
add("battery bad date", record(3, pad(dt(second=62) + struct.pack(">fI", 3.7, 1))), 6)


# Sensor removed and added (kinds 4, 5).
def sensor_payload(index=2, sensor=0x02, sn=b"AB12CD34EF56", time=dt()):
    return pad(time + bytes([index]) + struct.pack(">H", sensor) + sn)


add("sensor removed", record(4, sensor_payload()), 0,
    f"H2S sensor, sn: AB12CD34EF56, index 2#, removed at {dt_text()}.")
add("sensor added", record(5, sensor_payload(index=15, sensor=0x19)), 0,
    f"LEL sensor, sn: AB12CD34EF56, index 15#, added at {dt_text()}.")
add("sensor added, blank in serial", record(5, sensor_payload(sn=b"AB12CD34EF 6")), 9)
add("sensor removed, blank in serial", record(4, sensor_payload(sn=b"AB12CD34EF 6")), 9)
add("sensor added, index 16", record(5, sensor_payload(index=16)), 7)
add("sensor removed, undefined sensor", record(4, sensor_payload(sensor=0x47)), 8)
add("sensor removed, bad date", record(4, sensor_payload(time=dt(day=0))), 6)


# Parameter changed (kind 6).
def para_payload(code=16, old=100, new=200):
    return pad(dt() + bytes([0]) + struct.pack(">HIII", 0x01, code, old, new))


add("parameter span value", record(6, para_payload()), 0,
    f"CO sensor, index 0#, Span Value para changed from 100 to 200 at {dt_text()}.")
add("parameter measurement unit", record(6, para_payload(code=256, old=4294967295, new=0)), 0,
    f"CO sensor, index 0#, Measurement Unit para changed from 4294967295 to 0 at {dt_text()}.")
add("parameter code with two bits", record(6, para_payload(code=3)), 9)
add("parameter code 512", record(6, para_payload(code=512)), 9)


# Bump tests (kinds 7, 11, 13).
def bump_payload(result=1, value_a=0x00010002, conc15=50000, gas=1, index=1, time=dt()):
    body = time + bytes([index]) + struct.pack(">HB", 0x01, result) + struct.pack(">I", value_a)
    body += struct.pack(">I", conc15) + struct.pack(">H", gas) + bytes([7])
    return pad(body)


bump = bump_payload()
conc7 = struct.unpack(">I", bump[13:17])[0]
for kind, conc in ((7, conc7), (11, 50000), (13, 50000)):
    add(f"bump kind {kind}", record(kind, bump), 0,
        f"CO sensor, index 1#, bump at {dt_text()}, with {value_text(bumpcal_decode(2, conc, 0), 2, 2)} "
        f"ppm gas, Passed.", fmt=(2, 2, 1))
add("bump in ppb shows the raw value", record(11, bump_payload(result=0)), 0,
    f"CO sensor, index 1#, bump at {dt_text()}, with {value_text(50000.0, 0, 7)} ppb gas, Failed.",
    fmt=(7, 0, 1))
add("bump in mg/m3 uses the molecular weight", record(11, bump), 0,
    f"CO sensor, index 1#, bump at {dt_text()}, with {value_text(codec_decode(5, 50000, 28.01), 3, 5)} "
    f"mg/m\u00b3 gas, Passed.", fmt=(5, 3, 1))
add("bump result 2", record(7, bump_payload(result=2)), 9)
add("bump sensor index 16", record(13, bump_payload(index=16)), 7)
add("bump bad date", record(11, bump_payload(time=dt(hour=24))), 6)


# Calibrations (kinds 8, 12, 14, 17).
def cal_payload(head=dt(), result=1, value_c=5, conc=20900000, span=209000000, gas=2, index=3):
    body = head + bytes([index]) + struct.pack(">HB", 0x03, result)
    body += struct.pack(">IIIIH", 11, conc, value_c, span, gas) + bytes([9])
    return pad(body)


for kind in (8, 12, 14):
    add(f"calibration kind {kind}", record(kind, cal_payload()), 0,
        f"O2 sensor, index 3#, calibrated at {dt_text()}, with "
        f"{value_text(bumpcal_decode(3, 20900000, 0), 1, 3)} % gas, Passed.", fmt=(3, 1, 2))
add("calibration value C all ones", record(8, cal_payload(value_c=0xFFFFFFFF, head=dt(2014))), 6)
add("calibration bad date", record(12, cal_payload(head=dt(2100))), 7)
add("calibration sensor index 16", record(14, cal_payload(index=16)), 8)
add("calibration result 3", record(8, cal_payload(result=3)), 10)
add("calibration unit 12 reads -1", record(8, cal_payload(result=0)), 0,
    f"O2 sensor, index 3#, calibrated at {dt_text()}, with {value_text(-1.0, 2, 12)}  gas, Failed.",
    fmt=(12, 2, 2))


def short_head(flags, yy=24):
    return bytes([flags, yy, 3, 5, 8, 9, 10])


add("calibration kind 17, year 24", record(17, cal_payload(head=short_head(0x01))), 0,
    f"O2 sensor, index 3#, calibrated at {dt_text()}, with "
    f"{value_text(bumpcal_decode(3, 20900000, 0), 2, 3)} % gas, Passed.", fmt=(3, 2, 2))
add("calibration kind 17, flags 0x82, no unit", record(17, cal_payload(head=short_head(0x82))), 0,
    f"O2 sensor, index 3#, calibrated at {dt_text()}, with {value_text(-1.0, 0, 0)}  gas, Passed.")
add("calibration kind 17, flags 0x02", record(17, cal_payload(head=short_head(0x02))), 8)
add("calibration kind 17, flags 0x83", record(17, cal_payload(head=short_head(0x83))), 8)
add("calibration kind 17, year 14", record(17, cal_payload(head=short_head(0x00, yy=14))), 3)
add("calibration kind 17, value C all ones", record(17, cal_payload(head=short_head(0x03), value_c=0xFFFFFFFF)), 2)
add("calibration kind 17, result 2", record(17, cal_payload(head=short_head(0x00), result=2)), 6)


# Session blocks (254).
def session_payload(n=1, sensors=None, interval=60, start=dt(), flag=0, count=3, second=0,
                    gases=None, samples=(1, 2, 3)):
    sensors = sensors or [0x01] * n
    gases = gases or [1] * n
    body = bytes([n]) + b"".join(struct.pack(">H", s) for s in sensors)
    body += struct.pack(">H", interval) + start + bytes([flag]) + struct.pack(">H", count)
    body += bytes([second]) + b"".join(struct.pack(">H", g) for g in gases)
    body += b"".join(struct.pack(">I", v) for v in samples)
    return pad(body, 1022)


add("session block", record(254, session_payload()), 254)
add("session block, no channels", record(254, session_payload(n=0, sensors=[0x01])), 6)
add("session block, seven channels", record(254, session_payload(n=7)), 6)
add("session block, undefined sensor", record(254, session_payload(sensors=[0x2E])), 7)
add("session block, six channels at 3601 s", record(254, session_payload(n=6, interval=3601)), 8)
add("session block, bad start", record(254, session_payload(start=dt(2014))), 9)
add("session block, sample flag 4", record(254, session_payload(flag=4)), 10)
add("session block, count 256", record(254, session_payload(count=256)), 11)
add("session block, second flag 4", record(254, session_payload(second=4)), 12)
add("session block, unknown gas", record(254, session_payload(gases=[99])), 13)
add("session block, unknown gas under mode 11", record(254, session_payload(gases=[99])), 254, mode=11)
add("session block of 1023 bytes", record(254, session_payload() + b"\0"), 5)


# Sample blocks (252).
def sample_payload(n=2, fmt=2, rows=3, year=2024):
    body = bytes([0, 0, 1, 0x23, 0x45]) + b"HEADER1\0" + b"HEADER2\0" + bytes([n])
    body += b"".join(struct.pack(">H", 0x01) for _ in range(n)) + b"\0\0" + dt(year)
    body += bytes([fmt]) + struct.pack(">H", rows) + b"\0"
    body += b"".join(struct.pack(">H", 3) for _ in range(n))
    body += b"".join(b"Own gas".ljust(24, b"\0") for _ in range(n))
    body += b"".join(struct.pack(">f", 28.01) for _ in range(n))
    body += b"".join(struct.pack(">H", 100 + i) for i in range(rows * n))
    return pad(body, 1022)


add("sample block", record(252, sample_payload()), 252)
add("sample block, value format 4", record(252, sample_payload(fmt=4)), 9)
add("sample block, bad start", record(252, sample_payload(year=2100)), 8)
add("sample block, 31 channels reach past the block", record(252, pad(bytes(21) + bytes([31]), 1022)), 2)
add("sample block of 1021 bytes", record(252, sample_payload()[:-1]), 1)

# Text blocks (253).
add("text block of 199 bytes", record(253, pad(b"head\r\n--body", 199)), 1)
add("text block of 200 bytes", record(253, pad(b"head\r\n--body", 200)), 0)

# Frame checks.
good_alarm = record(1, alarm_payload())
add("record of 31 bytes", good_alarm[:31], 1)
add("kind 15", record(15, alarm_payload()), 2)
add("kind 200", record(200, alarm_payload()), 2)
add("kind 0 with a right CRC", record(0, alarm_payload()), 3)
add("damaged CRC", record(1, alarm_payload(), crc=crc8(alarm_payload()) ^ 0x01), 3)
add("kind 255 has no decoder", record(255, alarm_payload()), 255)



def event_log():
    """One record of every kind an instrument's event log holds, oldest first, each on its own
    day of March 2024 (the day is the kind; the damaged one is day 18): alarms 1, 9, 10, 16;
    status 2, battery 3, sensor removed 4 and added 5, parameter 6; bumps 7, 11, 13;
    calibrations 8, 12, 14, 17; and a kind-16 alarm whose CRC is damaged."""
    def alarm(kind, day, crc=None):
        tail = bytes([0, 0, 0, 0x42, 0x17]) if kind in (9, 10) else struct.pack(">I", 99) + b"\0"
        return record(kind, alarm_payload(start=dt(day=day), stop=dt(day=day, hour=9), tail=tail), crc)
    out = [alarm(1, 1), record(2, status_payload(time=dt(day=2))),
           record(3, pad(dt(day=3) + struct.pack(">fI", 3.7, 3725))),
           record(4, sensor_payload(time=dt(day=4))), record(5, sensor_payload(time=dt(day=5))),
           record(6, pad(dt(day=6) + bytes([0]) + struct.pack(">HIII", 0x01, 16, 100, 200)))]
    out += [record(kind, bump_payload(time=dt(day=kind))) for kind in (7, 11, 13)]
    out += [record(kind, cal_payload(head=dt(day=kind))) for kind in (8, 12, 14)]
    out += [alarm(9, 9), alarm(10, 10), alarm(16, 16)]
    out += [record(17, cal_payload(head=bytes([0x01, 24, 3, 17, 8, 9, 10])))]
    bad = alarm(16, 18)
    out += [alarm(16, 18, crc=bad[1] ^ 0x01)]
    assert all(len(r) == 32 for r in out)
    return sorted(out[:-1], key=lambda r: r[0]) + out[-1:]


if __name__ == "__main__" and len(__import__("sys").argv) == 3 and __import__("sys").argv[1] == "--event-log":
    with open(__import__("sys").argv[2], "wb") as f:
        f.write(b"".join(event_log()))
else:
    for row in rows:
        print("\t".join(row))
