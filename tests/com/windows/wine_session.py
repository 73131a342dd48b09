#!/usr/bin/python3
"""Runs the VelmoraCOM tests in a wine prefix of their own, for ctest.

  wine_session.py setup WORK SERVER_DLL KESTRINE_DLL FIXTURES   fresh prefix, staged and registered server
  wine_session.py client WORK CLIENT_EXE MODE                  the C++ client in one of its modes
  wine_session.py script WORK SCRIPT                           a VBScript under cscript
  wine_session.py readback WORK                                what the clients wrote, read by mutagen and ffmpeg
  wine_session.py registration WORK CLIENT_EXE                 unregistering, and registering for the user only
  wine_session.py cleanup WORK                                 stops the prefix's wine processes

Wine leaves processes running (wineserver, services) that would hold ctest's
output pipe open and hang it: every wine command here writes into a file,
never into an inherited pipe, and cleanup stops them all.
"""

import os
import shutil
import subprocess
import sys

WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"
TIMEOUT = 300


def environment(work):
    env = dict(os.environ)
    env.pop("DISPLAY", None)  # no window system: wine runs headless
    env.update(WINEPREFIX=os.path.join(work, "prefix"), WINEDEBUG="-all", WINEARCH="win64")
    return env


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def wine(work, arguments, log_name):
    """Runs a wine command with its output in a log file; returns (exit code, output)."""
    log_path = os.path.join(work, log_name)
    with open(log_path, "wb") as log:
        completed = subprocess.run([WINE] + arguments, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                   env=environment(work), timeout=TIMEOUT, cwd=work)
    with open(log_path, "rb") as log:
        output = log.read().decode("utf-8", "replace")
    return completed.returncode, output


def setup(work, server, kestrine, fixtures):
    cleanup(work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    for name in ("stage", "alone", "clean"):
        os.makedirs(os.path.join(work, name))
    shutil.copytree(fixtures, os.path.join(work, "fixtures"))
    # The registered server with its library beside it; a server alone.
    shutil.copy(server, os.path.join(work, "stage"))
    shutil.copy(kestrine, os.path.join(work, "stage"))
    shutil.copy(server, os.path.join(work, "alone"))
    code, output = wine(work, ["wineboot", "-i"], "wineboot.log")
    with open(os.path.join(work, "wineserver.log"), "wb") as log:
        subprocess.run([WINESERVER, "-w"], stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                       env=environment(work), timeout=TIMEOUT)
    if code != 0:
        print(output)
        print("wineboot failed")
        return 1
    code = regsvr32(work)
    print("1 passed, 0 failed" if code == 0 else "0 passed, 1 failed")
    return code


def client(work, program, mode):
    arguments = []
    if mode in ("vtable", "dispatch"):
        arguments = [windows_path(work)]
    elif mode == "lifecycle":
        arguments = [windows_path(os.path.join(work, "stage", "VelmoraCOM.dll"))]
    elif mode == "kestrine":
        arguments = [windows_path(os.path.join(work, "stage", "Kestrine.dll")), windows_path(work)]
    elif mode in ("missing", "incomplete"):
        arguments = [windows_path(os.path.join(work, "alone", "VelmoraCOM.dll"))]
    if mode == "missing":
        # From a folder with no Kestrine.dll in it: the program's own folder is
        # on the search path, and the incomplete one lies beside the program.
        program = shutil.copy(program, os.path.join(work, "clean"))
    code, output = wine(work, [windows_path(program), mode] + arguments, f"client-{mode}.log")
    print(output)
    return code


def regsvr32(work, *arguments):
    server = windows_path(os.path.join(work, "stage", "VelmoraCOM.dll"))
    code, output = wine(work, ["regsvr32", "/s"] + list(arguments) + [server], "regsvr32.log")
    if code != 0:
        print(output)
        print(f"FAILED: regsvr32 {' '.join(arguments)} exited with {code}")
    return code


def registration(work, program):
    """Unregisters the server, registers it for the user alone and takes that
    back too, checking what each step leaves; then registers it again."""
    steps = [(("/u",), "unregistered", []), (("/n", "/i:user"), "registry", ["user"]),
             (("/u", "/n", "/i:user"), "unregistered", []), ((), "registry", [])]
    failed = 0
    for arguments, mode, extra in steps:
        failed += regsvr32(work, *arguments) != 0
        code, output = wine(work, [windows_path(program), mode] + extra, "client-registration.log")
        print(output)
        failed += code != 0
    return 1 if failed else 0


def script(work, path):
    code, output = wine(work, ["cscript", "//nologo", windows_path(path), windows_path(work)], "script.log")
    print(output)
    return code


def cleanup(work):
    if os.path.isdir(os.path.join(work, "prefix")):
        subprocess.run([WINESERVER, "-k"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, env=environment(work), timeout=TIMEOUT)
    return 0


def main(argv):
    command, work = argv[1], os.path.abspath(argv[2])
    if command == "setup":
        return setup(work, *argv[3:6])
    if command == "client":
        return client(work, argv[3], argv[4])
    if command == "script":
        return script(work, argv[3])
    if command == "registration":
        return registration(work, argv[3])
    if command == "readback":
        import readback
        return readback.main(work)
    if command == "cleanup":
        return cleanup(work)
    print(f"unknown command {command}")
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
