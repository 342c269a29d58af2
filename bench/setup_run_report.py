"""Figures of bench/setup_run_bench.sh, from the folders its runs left.

    setup_run_report.py WORK MODE...

Per run (WORK/MODE-N): run.env (the click's time, the log's path, the
package's path on nginx), Setup's log, nginx's access log
(WORK/logs/access.log), the ping probe's lines (probe.txt) and the side tools'
times (side.txt). Prints every run, the medians per mode and the ratios.
"""

import datetime
import math
import pathlib
import re
import statistics
import sys

LOG_LINE = re.compile(r"^(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3})--\[Thread\]\(\S*\) (.*)$")

# Setup's log lines each figure is taken from.
DOWNLOAD_WILL_STOP = " Download will stop"
# The download's last line; the MD5 and signature checks follow unlogged
# until the signature's result.
DOWNLOAD_TOOK = " Download Totally Takes"
SIGNATURE_RESULT = " VerifyEmbeddedSignature result"
INSTALLER_STARTS = " [Start Install CmdLine]"
INSTALLER_ENDED = " Cmd Finished"
# Written right after the run hands the finished page to the UI thread.
RUN_TOOK = " Install Totally Take"

CLICK_SETTLES = 1.0  # seconds


def log_lines(path):
    """(epoch seconds, message) of every dated line of Setup's log."""
    lines = []
    for text in pathlib.Path(path).read_text(errors="replace").splitlines():
        match = LOG_LINE.match(text)
        if match:
            # Setup writes local time, as this machine's clock shows it.
            moment = datetime.datetime.strptime(match.group(1), "%Y-%m-%d %H:%M:%S,%f")
            lines.append((moment.timestamp(), match.group(2)))
    return lines


def first(lines, start):
    return next((t for t, message in lines if message.startswith(start)), math.nan)


def last(lines, start):
    found = [t for t, message in lines if message.startswith(start)]
    return found[-1] if found else math.nan


def read_env(path):
    return dict(line.split("=", 1) for line in pathlib.Path(path).read_text().splitlines())


def served(access_log, uri):
    """Last byte sent of the package's answers, and how many connections served them."""
    ends, connections = [], set()
    for line in pathlib.Path(access_log).read_text().splitlines():
        fields = line.split(" ")
        msec, connection, status = float(fields[0]), fields[1], fields[2]
        if f'"{uri}"' in line and status in ("200", "206"):
            ends.append(msec)
            connections.add(connection)
    return (max(ends) if ends else math.nan), len(connections)


def ui_answers(probe, start, end):
    """Answer times (ms) of the pings sent between start and end; unanswered
    pings count with how long they had waited."""
    times = []
    for line in pathlib.Path(probe).read_text().splitlines():
        kind, sent, waited = line.split()[:3]
        if kind in ("ping", "pending") and start <= float(sent) <= end:
            times.append(float(waited))
    return times


def percentile(values, share):
    ordered = sorted(values)
    if not ordered:
        return math.nan
    return ordered[min(len(ordered) - 1, math.ceil(share * len(ordered)) - 1)]


def run_figures(folder, access_log):
    env = read_env(folder / "run.env")
    lines = log_lines(env["log"])
    click = float(env["click"])
    finished = first(lines, RUN_TOOK)
    will_stop = last(lines, DOWNLOAD_WILL_STOP)
    download_took = last(lines, DOWNLOAD_TOOK)
    checked = first(lines, SIGNATURE_RESULT)
    installer = first(lines, INSTALLER_STARTS)
    server_last, connections = served(access_log, env["uri"])
    answers = ui_answers(folder / "probe.txt", click, finished)
    # The click's own page switch shows in the first pings; what the run
    # does later shows apart from it.
    later = ui_answers(folder / "probe.txt", click + CLICK_SETTLES, finished)
    side = dict(
        (name, float(value))
        for name, value in (line.split() for line in (folder / "side.txt").read_text().splitlines())
    )
    return {
        "click_to_finished": finished - click,
        "will_stop_to_installer": installer - will_stop,
        "server_last_byte_to_installer": installer - server_last,
        "verification": checked - download_took,
        "installer_run": first(lines, INSTALLER_ENDED) - installer,
        "connections": connections,
        "ui_max_ms": max(answers) if answers else math.nan,
        "ui_p99_ms": percentile(answers, 0.99),
        "ui_max_later_ms": max(later) if later else math.nan,
        "pings": len(answers),
        "qhtool_fetch": side["qhtool_fetch"],
        "qhtool_check": side["qhtool_check"],
        "md5sum": side["md5sum"],
        "sha256sum": side["sha256sum"],
        "openssl_md5": side["openssl_dgst_-md5"],
        "openssl_sha256": side["openssl_dgst_-sha256"],
    }


COLUMNS = [
    ("click_to_finished", "click→finished s", "{:.2f}"),
    ("will_stop_to_installer", "'will stop'→installer s", "{:.3f}"),
    ("server_last_byte_to_installer", "server last byte→installer s", "{:.3f}"),
    ("verification", "MD5+signature checks s", "{:.3f}"),
    ("installer_run", "installer start→'Cmd Finished' s", "{:.3f}"),
    ("ui_max_ms", "UI max ms", "{:.1f}"),
    ("ui_p99_ms", "UI p99 ms", "{:.1f}"),
    ("ui_max_later_ms", "UI max from click+1 s ms", "{:.1f}"),
    ("pings", "pings", "{:.0f}"),
    ("connections", "conns", "{:.0f}"),
    ("qhtool_fetch", "qhtool fetch s", "{:.2f}"),
    ("md5sum", "md5sum s", "{:.3f}"),
    ("qhtool_check", "qhtool check (one read) s", "{:.3f}"),
    ("sha256sum", "sha256sum s", "{:.3f}"),
    ("openssl_md5", "openssl md5 s", "{:.3f}"),
    ("openssl_sha256", "openssl sha256 s", "{:.3f}"),
]


def main():
    work = pathlib.Path(sys.argv[1])
    modes = sys.argv[2:]
    access_log = work / "logs" / "access.log"
    medians = {}
    for mode in modes:
        runs = sorted(work.glob(f"{mode}-*"), key=lambda p: int(p.name.rsplit("-", 1)[1]))
        figures = [run_figures(folder, access_log) for folder in runs]
        print(f"\nmode: {mode}")
        for key, title, form in COLUMNS:
            values = [f[key] for f in figures]
            median = statistics.median(values)
            medians[(mode, key)] = median
            shown = "  ".join(form.format(v) for v in values)
            print(f"  {title:34} median {form.format(median):>9}   runs: {shown}")

    print("\nratios (medians):")
    ratios = []

    def m(key):
        return medians[(mode, key)]

    if "unlimited" in modes:
        mode = "unlimited"
        ratios.append(("click→finished ÷ qhtool fetch (unlimited)",
                       f"{m('click_to_finished') / m('qhtool_fetch'):.2f}"))
    if "per-connection" in modes:
        mode = "per-connection"
        ratios.append(("last byte→installer start (per-connection)",
                       f"{m('will_stop_to_installer'):.3f} s after 'Download will stop', "
                       f"{m('server_last_byte_to_installer'):.3f} s after nginx's last byte"))
    for mode in modes:
        ratios.append((f"MD5+signature checks ÷ sha256sum ({mode})",
                       f"{m('verification') / m('sha256sum'):.2f}"))
    for mode in modes:
        ratios.append((f"qhtool check (one read) ÷ sha256sum ({mode})",
                       f"{m('qhtool_check') / m('sha256sum'):.2f}"))
    for mode in modes:
        ratios.append((f"UI max answer time ({mode})",
                       f"{m('ui_max_ms'):.1f} ms (p99 {m('ui_p99_ms'):.1f} ms; "
                       f"from 1 s after the click on: max {m('ui_max_later_ms'):.1f} ms)"))
    for label, value in ratios:
        print(f"  {label:50} {value}")

if __name__ == "__main__":
    main()
