"""Debian's python3-matplotlib and python3-pil belong to the system's interpreter; a tool run
by another python3 first on the PATH (a version manager's) that lacks the module starts again
under /usr/bin/python3."""
import importlib, os, pathlib, sys


def need(module, package):
    try:
        importlib.import_module(module)
        return
    except ImportError:
        system = pathlib.Path("/usr/bin/python3")
        if system.exists() and pathlib.Path(sys.executable).resolve() != system.resolve():
            os.execv(str(system), [str(system), sys.argv[0], *sys.argv[1:]])
        sys.exit(f"{pathlib.Path(sys.argv[0]).name}: the Python module {module} is missing "
                 f"(Debian: {package}, which tools/deps.sh installs)")
