"""Tests whose ports are on agents, over a server from Debian: `agents_test.py PROGRAM SOURCES [TEST...]`."""
import json
import os
import re
import signal
import sqlite3
import struct
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

from nats import Agent, Line, Run, Server, publish, read_message, wait_until

PROGRAM, SOURCES = sys.argv[1], Path(sys.argv[2])
sys.path.append(str(SOURCES / "tools"))
from compare_databases import find_differences  # noqa: E402

EXAMPLE = (SOURCES / "examples/zapping-real-world-ipv4.yaml").read_text()


def call(*arguments, **options):
    return subprocess.run([PROGRAM, *map(str, arguments)], capture_output=True, text=True, timeout=60, check=False,
                          **options)


class AgentsTest(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = Path(folder.name)
        self.server = Server(self.folder)
        self.addCleanup(self.server.kill)

    def start_agent(self, name, *options, url=None):
        agent = Agent(PROGRAM, self.folder, name, url or self.server.url, *options)
        self.addCleanup(agent.kill)
        return agent

    def write(self, text):
        path = self.folder / "test.yaml"
        path.write_text(text)
        return path

    def start_test(self, *options, text=EXAMPLE, location="agent://lounge/sim/1", seconds=60):
        text = re.sub("Location: .*", f"Location: {location}", text).replace("TestDuration: 60",
                                                                            f"TestDuration: {seconds}")
        run = Run(PROGRAM, self.server.url, self.write(text), "--db", str(self.folder / "results.db"), *options)
        self.addCleanup(run.process.kill)
        return run

    def run_test(self, *options, **what):
        return self.start_test(*options, **what).wait()

    def wait_for(self, agent, text):
        try:
            wait_until(f"the agent says: {text}", lambda: text in agent.log.read_text())
        except AssertionError as error:
            self.fail(f"{error}; it says: {agent.log.read_text()}")


class Examples(AgentsTest):
    def test_are_the_same_on_agents(self):
        """Row for row: ports of a project on two agents, by the controller's clock."""
        for name in ("one", "two"):
            self.start_agent(name)
        examples = [path for path in sorted((SOURCES / "examples").glob("*.yaml")) if "//sim/" in path.read_text()]
        self.assertGreater(len(examples), 15)
        for example in examples:
            with self.subTest(example=example.name):
                text, databases = example.read_text(), []
                names = iter(["one", "two"])
                moved = re.sub("//sim/", lambda _: f"agent://{next(names)}/sim/", text)
                for number, (content, url) in enumerate([(text, None), (moved, self.server.url)]):
                    path = self.folder / f"{example.stem}-{number}.db"
                    outcome = Run(PROGRAM, url, self.write(content), "--db", str(path)).wait()
                    self.assertEqual([], outcome["errors"])
                    databases.append(sqlite3.connect(path))
                places = ("Location", "Text")  # where ports are is described, of course
                self.assertEqual([], [line for line in find_differences(*databases)
                                      if not line.partition(": ")[0].endswith(places)])
                for database in databases:
                    database.close()


class Sessions(AgentsTest):
    def test_one_at_a_time(self):
        agent = self.start_agent("lounge")
        first = self.start_test("--clock", "real", seconds=30)
        self.wait_for(agent, "begins")
        refused = call("run", self.folder / "test.yaml", "--server", self.server.url, "--db", self.folder / "other.db")
        self.assertEqual(3, refused.returncode)
        self.assertRegex(refused.stderr, rf'agent "lounge" is in use by .*@.*, process {first.process.pid}')
        self.assertIn(f"in use by", call("agents", "--server", self.server.url).stdout)
        first.process.send_signal(signal.SIGINT)
        self.assertEqual(130, first.wait()["exit_status"])
        self.assertEqual(0, self.run_test()["exit_status"])

    def test_killed_controller(self):
        """Its agent waits for the lease, and is ready again."""
        agent = self.start_agent("lounge")
        first = self.start_test("--clock", "real", "--lease", "2", seconds=30)
        self.wait_for(agent, "begins")
        first.process.kill()
        first.process.communicate()
        self.wait_for(agent, "has ended: its controller has been silent for 2 s")
        self.assertEqual(0, self.run_test()["exit_status"])

    def test_stopped_agent(self):
        for clock in ("real", "virtual"):
            with self.subTest(clock=clock):
                agent = self.start_agent("lounge")
                database = self.folder / "results.db"
                database.write_bytes(b"")
                test = self.start_test("--clock", clock, seconds=60 if clock == "real" else 3600)
                wait_until("the test runs", lambda: database.stat().st_size > 0)
                self.assertEqual(0, agent.stop())
                outcome = test.wait()
                self.assertEqual(3, outcome["exit_status"])
                self.assertIn('agent "lounge" has been stopped', " ".join(outcome["errors"]))
                database.unlink()

    def test_full_spool(self):
        """The controller stands still: nothing is dropped without a word."""
        agent = self.start_agent("lounge", "--simulated", "--spool", "1")
        # 3,300 events per second, about 28 bytes each when packed: full within seconds, however late it is stopped.
        text = EXAMPLE.replace("DeviceCount: 100", "DeviceCount: 1000").replace(
            "Interval: 1500", "Interval: 300\n    JoinLatencyThreshold: 100\n    LeaveLatencyThreshold: 300")
        test = self.start_test("--clock", "real", text=text, seconds=300)
        self.wait_for(agent, "begins")
        wait_until("events are reported", lambda: (self.folder / "results.db").exists())
        test.process.send_signal(signal.SIGSTOP)
        try:
            self.wait_for(agent, "is full")
        finally:
            test.process.send_signal(signal.SIGCONT)
        outcome = test.wait()
        self.assertEqual(3, outcome["exit_status"])
        self.assertIn('the spool of agent "lounge" is full: 1 MiB', " ".join(outcome["errors"]))

    def test_frozen_agent(self):
        """Nobody has to wait for its lease: neither who interrupts a test, nor the next one once it goes on."""
        agent = self.start_agent("lounge")
        test = self.start_test(seconds=3600)
        self.wait_for(agent, "begins")
        agent.process.send_signal(signal.SIGSTOP)
        test.process.send_signal(signal.SIGINT)
        outcome = test.wait(20)
        self.assertEqual(130, outcome["exit_status"])
        self.assertRegex(" ".join(outcome["errors"]), "was taking a step.*after notification [0-9]+ is lost|^$")
        late = self.start_test()
        time.sleep(0.5)
        late.process.send_signal(signal.SIGINT)
        self.assertEqual(130, late.wait(20)["exit_status"])
        agent.process.send_signal(signal.SIGCONT)
        wait_until("it is free", lambda: "in use" not in call("agents", "--server", self.server.url).stdout)
        self.assertEqual(0, self.run_test()["exit_status"])

    def test_agents_with_one_name(self):
        """The second one came while the first one could not be asked: a test gets the faster one alone."""
        first = self.start_agent("lounge")
        first.process.send_signal(signal.SIGSTOP)
        slow = Line(self.server.port)
        self.addCleanup(slow.stop)
        other_folder = self.folder / "second"
        other_folder.mkdir()
        second = Agent(PROGRAM, other_folder, "lounge", slow.url)
        self.addCleanup(second.kill)
        first.process.send_signal(signal.SIGCONT)
        outcome = self.run_test("--clock", "real", seconds=2)
        self.assertEqual(0, outcome["exit_status"])
        logs = [agent.log.read_text() for agent in (first, second)]
        self.assertEqual(1, sum("another agent with this name has it" in log for log in logs), logs)
        wait_until("one of them ends", lambda: first.process.poll() == 2 or second.process.poll() == 2)
        self.assertEqual(0, self.run_test()["exit_status"])


class Refusals(AgentsTest):
    def test_of_subjects(self):
        """A user may not be an agent that the server's configuration has for somebody else."""
        self.server.kill()
        permissions = 'subscribe: {allow: ["iptvtest.inbox.>"]}'
        server = Server(self.folder, f'authorization: {{ users: [{{ user: u, password: p, permissions: {{ {permissions} }} }}] }}')
        self.addCleanup(server.kill)
        done = call("agent", "--server", server.url.replace("//", "//u:p@"), "--name", "lounge", "--simulated")
        self.assertEqual(3, done.returncode)
        self.assertIn('requests do not reach agent "lounge"', done.stderr)

    def test_of_tests(self):
        self.start_agent("lounge")
        cases = [
            ("agent://attic/sim/1", 3, 'agent "attic" is not there'),
            ("agent://lounge/eth7", 3, 'agent "lounge": it does not offer eth7 for port "Viewers"; it has: simulated ports'),
            ("agent://a.b/sim/1", 2, '"a.b" cannot name an agent'),
            ("agent://*/sim/1", 2, '"*" cannot name an agent'),
            ("agent://lounge", 2, '"agent://lounge" names no port of agent lounge'),
            ("agent://lounge/sim/", 2, "names no port of agent lounge"),
            ("agent://lounge/sim", 2, "names no port of agent lounge"),
            ("agent://controller/sim/1", 2, "controllers have it"),
        ]
        for location, status, text in cases:
            with self.subTest(location=location):
                outcome = self.run_test("--clock", "real", text=EXAMPLE, location=f'"{location}"', seconds=2)
                self.assertEqual(status, outcome["exit_status"])
                said = outcome["errors"] + [mistake["problem"] for mistake in outcome["mistakes"]]
                self.assertIn(text, " ".join(said))

    def test_of_command_lines(self):
        self.start_agent("lounge")
        path = self.write(EXAMPLE.replace("//sim/viewers", "agent://lounge/sim/1"))
        secret = self.folder / "secret"
        secret.write_text("hunter2\n")
        server = ["--server", self.server.url]
        cases = [
            (["run", path], 2, "agent lounge is reached over a server"),
            (["run", path, "--server", "nats://127.0.0.1:1"], 3, "nats://127.0.0.1:1"),
            (["agents", "--server", "nats://anna:hunter2@127.0.0.1:1"], 3, "nats://127.0.0.1:1"),
            (["agents"], 2, "--server is required"),
            (["agent", *server, "--name", "lounge", "--simulated"], 2, 'there is an agent with the name "lounge"'),
            (["agent", *server, "--name", "a b", "--simulated"], 2, '"a b" cannot name an agent'),
            (["agent", *server, "--name", "attic", "--interface", "a", "--interface", "a"], 2, "a is given twice"),
            (["agent", *server, "--name", "attic", "--simulated", "--ca", "/dev/null"], 3, "the CA file"),
            (["agent", *server, "--name", "attic", "--interface", "a-name-that-is-too-long"], 2, "names no network interface"),
            (["agent", *server, "--name", "attic", "--interface", "sim"], 2, "names no network interface"),
            (["agents", "--server", "foo://x:y"], 2, "is no address of a server"),
            (["agent", *server, "--name", "attic"], 2, "--interface or --simulated is missing"),
            (["agent", *server, "--name", "attic", "--simulated", "--user", "x", "--password-file", "/none"], 2, "/none"),
        ]
        for command, status, text in cases:
            with self.subTest(command=command):
                done = call(*command)
                self.assertEqual(status, done.returncode, done.stderr)
                self.assertIn(text, done.stderr)
                self.assertNotIn("hunter2", done.stderr)

    def test_of_hostile_messages(self):
        """An agent answers, or not, and serves the next test."""
        agent = self.start_agent("lounge")
        good = {"protocol": 1, "program": "9.9.9", "operation": 2, "session": "0" * 32, "holder": "x", "instance": "", "lease": 90}
        for text, answer in [
            ("", "this is no JSON"),
            ("[" * 100000, "this is no JSON"),
            ("7", "expected an object"),
            (json.dumps({}), "protocol is missing"),
            (json.dumps(good | {"protocol": 2}), "the controller is iptvtest 9.9.9 (protocol 2), this is iptvtest"),
            (json.dumps(good | {"operation": -1}), "operation: an unknown value"),
            (json.dumps(good | {"operation": 5}), "operation: an unknown value"),
            (json.dumps(good | {"session": "*"}), "session: expected 32 digits"),
            (json.dumps(good | {"session": 1}), "session: expected a text"),
            (json.dumps(good | {"holder": "x" * 501}), "holder: too long"),
            (json.dumps(good | {"holder": "x\n"}), "holder: too long, or with control characters"),
            (json.dumps(good | {"lease": 1}), "lease: expected 2 to 3600 s"),
            (json.dumps(good | {"lease": 10**30}), "lease: a number out of range"),
        ]:
            with self.subTest(text=text[:60]):
                self.assertIn(answer, self.server.request("iptvtest.agent.lounge.control", text)["error"])
        self.assertIn("not for all agents", self.server.request("iptvtest.agents", json.dumps(good))["error"])
        self.assertEqual(0, self.run_test()["exit_status"])
        self.assertIsNone(agent.process.poll())

    def test_of_hostile_parcels(self):
        """A controller that was let in is told what is wrong, and the next one is served."""
        agent = self.start_agent("lounge")
        with self.server.hear("iptvtest.agent.lounge.down.*") as line:
            self.assertEqual(0, self.run_test()["exit_status"])
            while (frame := read_message(line))[0] != 1:  # an acknowledgement; this frame is too small to be packed
                pass
        setup, nobody = json.loads(frame[24:]), 0xFFFF
        stepped, own_clock = ((1, nobody, json.dumps(setup | {"is_stepped": kind}).encode()) for kind in (True, False))

        def step(now, event):
            return 9, 0, struct.pack("<QqBQI", 1, now, event, 0, 0)

        for number, (text, *parcels) in enumerate([
            ("the set-up of a session: this is no JSON", (1, nobody, b"{")),
            ("the set-up of a session: now: a time out of range", (1, nobody, json.dumps(setup | {"now": -1}).encode())),
            ("a parcel for port 0, which there is not", (3, 0, b"x")),
            ("a second set-up", stepped, stepped),
            ("a parcel for port 1, which there is not", stepped, (3, 1, b"x")),
            ("a parcel of kind 3 for a port", stepped, (3, 0, b"x")),
            ("a message ends too early", stepped, (9, 0, b"x")),
            ("a step has an unknown event", stepped, step(2**62 - 1, 4)),
            ("a step has a time out of range", stepped, step(-1, 2)),
            ("a step is earlier than the one before", stepped, step(2**62 - 1, 2), step(2**61, 2)),
            ("a timed message without a time", own_clock, (4, 0, struct.pack("<q", -2**63))),
            ("streams on air: expected a list", own_clock, (6, 0, b"7")),
            ("the other end sends parcels that do not fit together", (1, nobody, b"[[", 9, 0), (1, nobody, b"]]", 9, 7)),
        ]):
            request = {"protocol": 1, "program": "9", "operation": 2, "session": f"{number:032x}", "holder": "x", "instance": "", "lease": 90}
            control, down, reports = (f"iptvtest.agent.lounge.{what}" for what in
                                      ("control", f"down.{number:032x}", f"reports.{number:032x}"))
            with self.subTest(text=text), self.server.hear(reports) as line:
                self.assertEqual("", self.server.request(control, json.dumps(request))["error"])
                for place, (kind, port, data, *piece) in enumerate(parcels, 1):
                    whole, offset = piece or (len(data), 0)
                    publish(line, down, struct.pack("<BBBBHHIIQ", 1, 0, kind, 0, port, 0, whole, offset, place) + data)
                while (said := read_message(line))[2] != 7:  # a step that was taken
                    pass
                if number > 0:
                    self.server.request(control, json.dumps(request | {"operation": 4}))
                else:
                    self.wait_for(agent, "The test of x has ended: its controller does not keep to the protocol")
                self.assertEqual(f'agent "lounge" does not understand: {text}', said[24:].decode())
        self.assertEqual(0, self.run_test()["exit_status"])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], *sys.argv[3:]])
