"""examples/estimate.py's picture: --plot draws it after the report, which it
leaves as it is, and refuses a file it could not write before any work.
(Its report against examples/estimate's, and its command line, are CTest's
python.estimate.* tests.)  SAMPLING_ESTIMATE names the script (CTest sets
it); without it, as in a copy of python/ alone, these are skipped.
"""
import os
import subprocess
import sys

import pytest


@pytest.fixture
def estimate():
    script = os.environ.get("SAMPLING_ESTIMATE")
    if not script:
        pytest.skip("SAMPLING_ESTIMATE is not set (CTest sets it to examples/estimate.py)")

    def run(*args):
        return subprocess.run([sys.executable, script, *map(str, args)], capture_output=True, text=True,
                              timeout=120)

    return run


def test_the_plot_is_a_png_beside_the_same_report(estimate, tmp_path):
    pytest.importorskip("matplotlib")
    picture = tmp_path / "cost.png"
    run = ("--until", "0.05", 20000, 5)
    drawn, plain = estimate("--plot", picture, *run), estimate(*run)
    assert (drawn.returncode, drawn.stderr) == (0, "")
    assert drawn.stdout == plain.stdout
    assert picture.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"


@pytest.mark.parametrize("name, words", [("missing/x.png", "the folder {dir}/missing does not exist"),
                                         (".", "is a folder, not a file"),
                                         ("x.nosuch", "matplotlib cannot write .nosuch files")])
def test_a_picture_that_cannot_be_written_is_refused_before_the_run(estimate, tmp_path, name, words):
    pytest.importorskip("matplotlib")
    refused = estimate("--plot", tmp_path / name, 200_000)  # a report on standard output if it ran
    assert (refused.returncode, refused.stdout) == (2, "")
    assert words.format(dir=tmp_path) in refused.stderr and refused.stderr.count("\n") == 1
    assert not os.path.exists(tmp_path / name) or name == "."
