#!/usr/bin/env python3
"""Records the current project and AI chat session in Imlet's registry.

The AI tool runs this from the project it works on:

    python3 imlet.py --provider claude --session-id ID --summary "One line" \
        [--folder DIR] [--yes]

It adds the imlet when the folder has none yet, and adds or updates the
session in the imlet's history. Imlet sees the change on its own. Nothing is
started. Unless the imlet says "add new sessions without asking", nothing is
written without --yes: the script prints what it would add and exits with
status 3, so the tool can ask the user first.

Exit status: 0 written (or nothing to change), 1 an error (nothing written),
2 wrong arguments, 3 waiting for the user's yes.

Python 3 standard library only. The registry file is shared with Imlet and
its command-line helper; every change takes the lock beside it, reads the
file again, changes it and replaces it whole, as they do.
"""

import argparse
import datetime
import errno
import fcntl
import json
import math
import os
import re
import stat
import subprocess
import sys
import tempfile
import time
import uuid

NEEDS_YES = 3
LOCK_WAIT_SECONDS = 10
MAXIMUM_SIZE = 64 * 1024 * 1024
PROVIDERS = {"claude": "Claude Code", "codex": "Codex"}
LAUNCH_KINDS = {"command", "file", "url", "folder", "none"}
UUID_TEXT = re.compile(r"^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$")
SESSION_ID_FORMS = {"claude": UUID_TEXT, "codex": re.compile(r"^[A-Za-z0-9-]{1,64}$")}
# Each terminal marks the shells it runs with a variable of its own; Imlet
# reopens a session in the terminal named by its desktop id.
TERMINAL_VARIABLES = (
    ("GNOME_TERMINAL_SCREEN", "org.gnome.Terminal.desktop"),
    ("KONSOLE_VERSION", "org.kde.konsole.desktop"),
    ("KITTY_WINDOW_ID", "kitty.desktop"),
    ("ALACRITTY_WINDOW_ID", "Alacritty.desktop"),
    ("WEZTERM_EXECUTABLE", "org.wezfurlong.wezterm.desktop"),
    ("GHOSTTY_RESOURCES_DIR", "com.mitchellh.ghostty.desktop"),
    ("TILIX_ID", "com.gexperts.Tilix.desktop"),
    ("TERMINATOR_UUID", "terminator.desktop"),
)
TERM_PROGRAMS = {
    "ghostty": "com.mitchellh.ghostty.desktop",
    "WezTerm": "org.wezfurlong.wezterm.desktop",
    "WarpTerminal": "dev.warp.Warp.desktop",
}


class Refusal(Exception):
    """Something that keeps the registry from being changed."""


# --- where things are ---------------------------------------------------------


def registry_path():
    for name in ("IMLET_REGISTRY", "TILLERBOOK_REGISTRY"):
        value = os.environ.get(name, "")
        if value:
            return os.path.abspath(os.path.expanduser(value))
    data_home = os.environ.get("XDG_DATA_HOME", "") or os.path.join(os.path.expanduser("~"), ".local", "share")
    return os.path.join(os.path.abspath(os.path.expanduser(data_home)), "Imlet", "projects.json")


def lock_path(registry):
    folder, name = os.path.split(registry)
    dot = name.rfind(".")
    base = name[:dot] if dot > 0 else name
    return os.path.join(folder, base + ".lock")


def standardised(path):
    """A folder as the registry's paths are compared: absolute, "~"
    expanded, without "." and ".." or a trailing slash. Links are kept."""
    return os.path.normpath(os.path.abspath(os.path.expanduser(path)))


def now_text():
    now = datetime.datetime.now(datetime.timezone.utc)
    return now.strftime("%Y-%m-%dT%H:%M:%S.") + "%03dZ" % (now.microsecond // 1000)


def pretty_name(raw):
    """The readable name Imlet gives a folder: "my_tally-app" -> "My Tally App"."""
    pieces = [piece for piece in raw.split("/") if piece]
    name = pieces[-1] if pieces else raw
    name = name.replace("_", " ").replace("-", " ")
    words = [word if word != word.lower() else word[:1].upper() + word[1:] for word in name.split(" ") if word]
    joined = " ".join(words)
    return joined or raw


# --- git ------------------------------------------------------------------------


def git(folder, *arguments):
    """One git command's output, or None. Never through a shell."""
    try:
        done = subprocess.run(["git", "-C", folder, *arguments], shell=False, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=20)
    except (OSError, subprocess.SubprocessError):
        return None
    if done.returncode != 0:
        return None
    return done.stdout.decode("utf-8", "replace")


def git_state(folder):
    """(branch, commit, dirty) of the work tree, each None when unknown."""
    if (git(folder, "rev-parse", "--is-inside-work-tree") or "").strip() != "true":
        return None, None, None
    branch = (git(folder, "rev-parse", "--abbrev-ref", "HEAD") or "").strip() or None
    if branch == "HEAD":
        branch = "detached"
    commit = (git(folder, "rev-parse", "HEAD") or "").strip() or None
    status = git(folder, "status", "--porcelain")
    dirty = None if status is None else bool(status.strip())
    return branch, commit, dirty


# --- reading the registry as Imlet does ----------------------------------------


def refuse_constant(text):
    raise ValueError("it holds %s, which is not JSON" % text)


def checked_float(text):
    value = float(text)
    if math.isinf(value):
        # Written back it would no longer be JSON.
        raise ValueError("it holds the number %s, which is too large to keep" % text)
    return value


def is_integer(value):
    if isinstance(value, bool):
        return False
    return isinstance(value, int) or (isinstance(value, float) and value.is_integer())


def check_record(record, position):
    """Raises Refusal when Imlet could not read the record, which makes it
    refuse the whole file; such a file is not written either."""
    where = "The imlet at position %d" % position
    if not isinstance(record, dict):
        raise Refusal("%s is not a JSON object." % where)
    if isinstance(record.get("name"), str):
        where += ' ("%s")' % record["name"]

    def fail(message):
        raise Refusal("%s: %s" % (where, message))

    for key in ("id", "name", "summary", "source", "projectPath", "createdAt", "updatedAt"):
        if not isinstance(record.get(key), str):
            fail('"%s" is missing or not text.' % key)
    if not UUID_TEXT.match(record["id"]):
        fail('"id" is not a UUID.')
    launch = record.get("launch")
    if not isinstance(launch, dict) or launch.get("kind") not in LAUNCH_KINDS or not isinstance(
            launch.get("target"), str):
        fail('"launch" is not well formed.')
    session = record.get("session")
    if session is not None:
        if (not isinstance(session, dict) or session.get("provider") not in ("claude", "codex")
                or session.get("kind") not in ("url", "command") or not isinstance(session.get("sessionID"), str)
                or not isinstance(session.get("target"), str)):
            fail('"session" is not well formed.')
    for key in ("iconPath", "lastOpenedAt"):
        if record.get(key) is not None and not isinstance(record[key], str):
            fail('"%s" must be text.' % key)
    for key in ("isFavorite", "autoAddSessions"):
        if record.get(key) is not None and not isinstance(record[key], bool):
            fail('"%s" must be true or false.' % key)


def decode(data):
    if not data.strip():
        raise Refusal("It is empty.")
    try:
        document = json.loads(data.decode("utf-8"), parse_constant=refuse_constant, parse_float=checked_float)
    except UnicodeDecodeError:
        raise Refusal("It is not UTF-8 text.")
    except ValueError as error:
        raise Refusal("It is not valid JSON (%s)." % error)
    if not isinstance(document, dict):
        raise Refusal("Its top level is not a JSON object.")
    if "version" not in document:
        raise Refusal('"version" is missing.')
    if not is_integer(document["version"]):
        raise Refusal('"version" must be a whole number.')
    if not isinstance(document.get("projects"), list):
        raise Refusal('"projects" is missing or not a list.')
    for position, record in enumerate(document["projects"], start=1):
        check_record(record, position)
    return document


def read_registry(path):
    """The document, or a new one when there is no file yet."""
    try:
        fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK | os.O_CLOEXEC | os.O_NOCTTY)
    except FileNotFoundError:
        if os.path.islink(path):
            raise Refusal("%s is a link to a file that does not exist." % path)
        return {"projects": [], "version": 1}
    except OSError as error:
        raise Refusal("%s could not be opened: %s" % (path, error.strerror))
    with os.fdopen(fd, "rb") as file:
        info = os.fstat(file.fileno())
        if not stat.S_ISREG(info.st_mode):
            raise Refusal("%s is not a regular file." % path)
        data = file.read(MAXIMUM_SIZE + 1)
    if len(data) > MAXIMUM_SIZE:
        raise Refusal("%s is larger than %d MiB." % (path, MAXIMUM_SIZE // (1024 * 1024)))
    try:
        return decode(data)
    except Refusal as refusal:
        raise Refusal("%s could not be read. %s Nothing was changed." % (os.path.basename(path), refusal))


def readable_sessions(record):
    """The record's session list when Imlet can read it; None when absent or
    unreadable (Imlet then shows no sessions, and a new one starts the list)."""
    sessions = record.get("sessions")
    if not isinstance(sessions, list):
        return None
    for entry in sessions:
        if not isinstance(entry, dict):
            return None
        for key in ("id", "provider", "addedAt", "updatedAt", "summary"):
            if not isinstance(entry.get(key), str):
                return None
        for key in ("sessionID", "link", "cwd", "app", "note", "branch", "commit"):
            if entry.get(key) is not None and not isinstance(entry[key], str):
                return None
        if entry.get("dirty") is not None and not isinstance(entry["dirty"], bool):
            return None
    return sessions


# --- writing --------------------------------------------------------------------


def encode(document):
    try:
        text = json.dumps(document, indent=4, sort_keys=True, ensure_ascii=False) + "\n"
        return text.encode("utf-8")
    except UnicodeEncodeError:
        # A lone surrogate read from a \u escape can only be written as one.
        return (json.dumps(document, indent=4, sort_keys=True, ensure_ascii=True) + "\n").encode("ascii")


def write_atomically(path, data):
    # A registry that is a link stays one: the file it leads to is replaced.
    target = os.path.realpath(path) if os.path.islink(path) else path
    folder = os.path.dirname(target)
    fd, temp = tempfile.mkstemp(dir=folder, prefix="." + os.path.basename(target) + ".", suffix=".tmp")
    try:
        with os.fdopen(fd, "wb") as file:
            file.write(data)
            file.flush()
            os.fsync(file.fileno())
        os.chmod(temp, 0o600)
        os.replace(temp, target)
    except BaseException:
        try:
            os.unlink(temp)
        except OSError:
            pass
        raise
    try:
        folder_fd = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
        try:
            os.fsync(folder_fd)
        finally:
            os.close(folder_fd)
    except OSError:
        pass


def take_lock(path):
    folder = os.path.dirname(path)
    if not os.path.isdir(folder):
        os.makedirs(folder, mode=0o700, exist_ok=True)
    fd = os.open(path, os.O_RDWR | os.O_CREAT | os.O_CLOEXEC, 0o600)
    deadline = time.monotonic() + LOCK_WAIT_SECONDS
    while True:
        try:
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
            return fd
        except OSError as error:
            if error.errno not in (errno.EWOULDBLOCK, errno.EAGAIN, errno.EINTR):
                os.close(fd)
                raise
        if time.monotonic() > deadline:
            os.close(fd)
            raise Refusal("Another program has held the lock on %s for more than %d seconds."
                          % (path, LOCK_WAIT_SECONDS))
        time.sleep(0.02)


# --- the change -------------------------------------------------------------------


def start_script(folder, name):
    """The start script the folder has under the name Imlet asks AI tools to
    use ("Start <name>.command"); None without one."""
    path = os.path.join(folder, "Start " + name.replace("/", "-") + ".command")
    return path if os.path.isfile(path) else None


def new_record(folder, provider, now):
    name = pretty_name(os.path.basename(folder))
    script = start_script(folder, name)
    return {
        "createdAt": now,
        "id": str(uuid.uuid4()).upper(),
        "isFavorite": False,
        "launch": {"kind": "command", "target": script} if script else {"kind": "none", "target": ""},
        "name": name,
        "projectPath": folder,
        "source": PROVIDERS[provider],
        "summary": "",
        "updatedAt": now,
    }


def terminal_app(environ):
    """The desktop id of the terminal this runs in; None when no known
    terminal says so."""
    for variable, app in TERMINAL_VARIABLES:
        if environ.get(variable):
            return app
    return TERM_PROGRAMS.get(environ.get("TERM_PROGRAM", ""))


def session_entry(record, provider, session_id):
    for entry in readable_sessions(record) or []:
        if entry.get("provider") == provider and entry.get("sessionID") == session_id:
            return entry
    return None


def apply(record, arguments, git_values, app, now):
    """Adds or updates the session in `record`, in place, keeping every key
    this script does not set. An unknown terminal leaves the one recorded."""
    branch, commit, dirty = git_values
    entry = session_entry(record, arguments.provider, arguments.session_id)
    if entry is None:
        entry = {
            "addedAt": now,
            "cwd": arguments.folder,
            "id": str(uuid.uuid4()).upper(),
            "provider": arguments.provider,
            "sessionID": arguments.session_id,
        }
        sessions = readable_sessions(record)
        if sessions is None:
            sessions = []
            record["sessions"] = sessions
        sessions.append(entry)
    entry["summary"] = arguments.summary
    entry["updatedAt"] = now
    if app:
        entry["app"] = app
    for key, value in (("branch", branch), ("commit", commit), ("dirty", dirty)):
        if value is None:
            entry.pop(key, None)
        else:
            entry[key] = value
    record["updatedAt"] = now


def describe(record, arguments, is_new):
    lines = []
    if is_new:
        lines.append('Imlet would add the project "%s" (%s).' % (record["name"], arguments.folder))
        launch = record["launch"]
        lines.append("  Starts with: %s" % (launch["target"] if launch["kind"] == "command" else "nothing yet"))
    else:
        lines.append('Imlet would record this session in "%s".' % record.get("name"))
    lines.append("  Session: %s %s" % (PROVIDERS[arguments.provider], arguments.session_id))
    lines.append("  Summary: %s" % arguments.summary)
    lines.append("Nothing was written. Ask the user; when they agree, run the same command again with --yes.")
    return "\n".join(lines)


def run(arguments):
    path = registry_path()
    lock = take_lock(lock_path(path))
    try:
        document = read_registry(path)
        projects = document["projects"]
        record = next((r for r in projects if r["projectPath"]
                       and standardised(r["projectPath"]) == arguments.folder), None)
        is_new = record is None
        now = now_text()
        if is_new:
            record = new_record(arguments.folder, arguments.provider, now)
        if not arguments.yes and record.get("autoAddSessions") is not True:
            print(describe(record, arguments, is_new))
            return NEEDS_YES
        apply(record, arguments, git_state(arguments.folder), terminal_app(os.environ), now)
        if is_new:
            projects.append(record)
        write_atomically(path, encode(document))
    finally:
        os.close(lock)
    print('Recorded the session in "%s"; Imlet shows it.' % record["name"])
    return 0


def parse(argv):
    parser = argparse.ArgumentParser(description="Adds this project and chat session to Imlet.")
    parser.add_argument("--provider", required=True, choices=sorted(PROVIDERS),
                        help="the tool: claude (Claude Code) or codex")
    parser.add_argument("--session-id", required=True, help="the tool's id of this chat session")
    parser.add_argument("--summary", required=True, help="one line on what the session did")
    parser.add_argument("--folder", default=os.getcwd(), help="the project folder (the working folder by default)")
    parser.add_argument("--yes", action="store_true", help="the user agreed: write without asking")
    arguments = parser.parse_args(argv)
    arguments.summary = " ".join(arguments.summary.split())
    arguments.session_id = arguments.session_id.strip()
    if not arguments.summary:
        parser.error("the summary must not be empty")
    # Imlet builds resume commands from these ids, and offers none for an id
    # of another form.
    if not SESSION_ID_FORMS[arguments.provider].match(arguments.session_id):
        parser.error("%s is not a %s session id" % (arguments.session_id, PROVIDERS[arguments.provider]))
    arguments.folder = standardised(arguments.folder)
    if not os.path.isdir(arguments.folder):
        parser.error("%s is not a folder" % arguments.folder)
    return arguments


def main(argv):
    arguments = parse(argv)
    try:
        return run(arguments)
    except Refusal as refusal:
        print("imlet: %s" % refusal, file=sys.stderr)
    except OSError as error:
        print("imlet: %s" % error, file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
