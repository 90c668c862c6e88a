"""Checks tube cutting plans against their requests: every piece exactly once (in a bar or
unplaced), each bar's pieces with their kerfs within its trimmed length, remnant bars matched
to distinct remnants of the request, no empty bar. Reads [[request, answer], ...] as JSON from
the file named on the command line; prints the faults, one a line, and exits 1 on any."""
import json
import sys

EPS = 1e-7


def check(request, answer):
    faults = []
    if isinstance(answer, str):
        return [f"refused: {answer}"]
    lengths = request["lengths"]
    seen = []
    pool = list(request["remnants"])
    for bar in answer["bars"]:
        idx = bar["indices"]
        if not idx:
            faults.append("empty bar")
        if bar["isRemnant"]:
            if bar["stockLength"] in pool:
                pool.remove(bar["stockLength"])
            else:
                faults.append(f"remnant {bar['stockLength']} not on hand")
        elif bar["stockLength"] != request["stock"]:
            faults.append(f"stock bar of {bar['stockLength']}")
        used = sum(lengths[i] for i in idx) + (len(idx) - 1) * request["kerf"]
        if used > max(bar["stockLength"] - 2 * request["trim"], 0) + EPS:
            faults.append(f"bar over its length: {used}")
        seen += idx
    seen += answer["unplaced"]
    if sorted(seen) != list(range(len(lengths))):
        faults.append("pieces not listed exactly once")
    return faults


def main():
    cases = json.load(open(sys.argv[1]))
    bad = 0
    for n, (request, answer) in enumerate(cases):
        for fault in check(request, answer):
            print(f"case {n}: {fault}")
            bad += 1
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
