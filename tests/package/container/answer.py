#!/usr/bin/python3
"""Answers polkit's password prompt as an administrator at a terminal would, through pkttyagent.

  answer.py HOW -- COMMAND...    an agent for this process, then COMMAND (pkexec asks for its parent)
  answer.py HOW --process PID    an agent for PID; prints "ready" once registered, answers one prompt
                                 and stays until SIGTERM

HOW is "password=TEXT" (typed at the prompt), "password=TEXT,after=SECONDS" (typed that long after the
prompt shows, as a person who is slow to find it would), "wrong" (a password that is not the administrator's) or
"dismiss" (the prompt closed: end of input, upon which this pkttyagent gives up and ends). Prints how
the agent ended: "complete", "failed", "canceled" or "closed" (it ended after the answer without a
word) or "never asked". The exit status is COMMAND's.
"""
import fcntl
import os
import re
import select
import signal
import subprocess
import sys
import termios
import time

OUTCOMES = {b"AUTHENTICATION COMPLETE": "complete", b"AUTHENTICATION FAILED": "failed",
            b"AUTHENTICATION CANCELED": "canceled"}


def start_agent(subject_pid):
    """pkttyagent on a terminal of its own (it reads the password from its controlling terminal). Returns
    its pid, the terminal's master end and its own end, kept open here to read the terminal's modes.
    polkit takes one agent per subject: until it has seen a previous one go, a new one is refused and
    ends, and is started again."""
    deadline = time.monotonic() + 60
    while True:
        ready_read, ready_write = os.pipe()
        master, slave = os.openpty()
        pid = os.fork()
        if pid == 0:
            os.close(ready_read)
            os.close(master)
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
            for fd in (0, 1, 2):
                os.dup2(slave, fd)
            os.close(slave)
            os.set_inheritable(ready_write, True)
            os.execvp("pkttyagent", ["pkttyagent", "--process", str(subject_pid),
                                     "--notify-fd", str(ready_write)])
        os.close(ready_write)
        # pkttyagent closes the descriptor once it is registered with polkit, or ends.
        while os.read(ready_read, 64):
            pass
        os.close(ready_read)
        # A refused agent says so on its terminal before it ends, and so before the descriptor closes.
        said = b""
        while select.select([master], [], [], 0)[0]:
            said += os.read(master, 4096)
        if b"Error registering" not in said and os.waitpid(pid, os.WNOHANG)[0] == 0:
            return pid, master, slave
        os.waitpid(pid, 0)
        os.close(master)
        os.close(slave)
        if time.monotonic() > deadline:
            sys.exit("answer.py: pkttyagent could not register")
        time.sleep(0.2)


def converse(agent, terminal, modes, how, limit, gave_up=lambda: False):
    """Answers the first prompt; returns the agent's outcome, or None when it never ended in time or
    `gave_up` says there will be no prompt."""
    said = b""
    answered = False
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        ready, _, _ = select.select([terminal], [], [], 0.5)
        if not ready:
            if os.waitpid(agent, os.WNOHANG)[0] == agent:
                return "closed" if answered else None
            if gave_up():
                break
            continue
        chunk = os.read(terminal, 4096)
        said += chunk
        sys.stderr.write(chunk.decode(errors="replace"))
        if not answered and re.search(rb"Password: ?$", said):
            answered = True
            # Typed before the agent turns echo off, the answer would be flushed with the echo; the
            # modes are the terminal's own end's, not the master's.
            while termios.tcgetattr(modes)[3] & termios.ECHO:
                time.sleep(0.05)
            if how == "dismiss":
                os.write(terminal, b"\x04")
            elif how == "wrong":
                os.write(terminal, b"not-the-password\n")
            else:
                password, _, after = how.split("=", 1)[1].partition(",after=")
                time.sleep(float(after or 0))
                os.write(terminal, password.encode() + b"\n")
        for marker, outcome in OUTCOMES.items():
            if marker in said:
                return outcome
    sys.stderr.write(f"\nanswer.py: the agent's last words: {said[-200:]!r}\n")
    return None


def end(agent):
    try:
        os.kill(agent, 15)
        os.waitpid(agent, 0)
    except (ProcessLookupError, ChildProcessError):
        pass  # it ended by itself


def main():
    how = sys.argv[1]
    if not (how in ("wrong", "dismiss") or how.startswith("password=")):
        sys.exit(f"answer.py: unknown answer {how}")
    if sys.argv[2] == "--process":
        agent, terminal, modes = start_agent(int(sys.argv[3]))
        print("ready", flush=True)
        outcome = converse(agent, terminal, modes, how, 300)
        print(outcome or "never asked", flush=True)
        # The agent answers polkit after it says how it ended; it stays until the caller has seen the
        # request through, and goes with this program's end.
        signal.signal(signal.SIGTERM, lambda *_: (end(agent), sys.exit(0)))
        while True:
            signal.pause()
    if sys.argv[2] != "--":
        sys.exit("answer.py: HOW -- COMMAND... or HOW --process PID")
    agent, terminal, modes = start_agent(os.getpid())
    # The command says what it says on standard error: standard output is for the outcome alone.
    command = subprocess.Popen(sys.argv[3:], stdin=subprocess.DEVNULL, stdout=sys.stderr)
    outcome = converse(agent, terminal, modes, how, 300, lambda: command.poll() is not None)
    print(outcome or "never asked", flush=True)
    status = command.wait()
    end(agent)
    sys.exit(status)


if __name__ == "__main__":
    main()
