"""The pool of GIMPs at work on a batch: it hands each a photo, notes what it did, and replaces those that stop."""
import glob
import json
import os
import selectors
import shutil
import socket
import subprocess
import sys
import tempfile
import time

from .errors import fail_usage
from .gimp import START_TIMEOUT, Worker, batch_profile, check_arguments, find_gimp, swap_folder, system_gimprc
from .photos import Journal
from .progress import Progress


class Batch:
    def __init__(self, args, todo, recipe, recipe_id, script):
        self.args, self.todo, self.recipe, self.recipe_id = args, list(reversed(todo)), recipe, recipe_id
        self.progress = Progress(len(todo))
        self.failed, self.written = [], 0
        # Of the written: gray photos given RGB for a look that needs colour and
        # indexed ones given RGB ({"gray": N, "indexed": N}), and pictures of many frames.
        self.converted, self.first_frames = {}, 0
        self.workers = {}
        self.started_workers = 0
        self.arguments = None
        self.interrupted = False
        self.scratch = tempfile.mkdtemp(prefix="prettle-batch-")
        self.address = os.path.join(self.scratch, "socket")
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(self.address)
        self.listener.listen(64)
        self.selector = selectors.DefaultSelector()
        self.selector.register(self.listener, selectors.EVENT_READ)
        self.gimp, self.script = find_gimp(args.gimp), script
        self.swap = swap_folder()
        self.gimprc = system_gimprc(self.gimp, args.tile_cache, self.scratch, self.swap)
        self.profile = batch_profile(self.gimp, self.scratch)
        try:
            self.journal = Journal(args.output, args.shard, recipe_id)
        except BlockingIOError:
            self.discard_scratch()
            fail_usage("another prettle-batch is at work on %s%s" % (
                args.output, " (shard %d/%d)" % args.shard if args.shard[1] > 1 else ""))
        except OSError as error:
            # A read-only or full disk, a file in the folder's place.
            self.discard_scratch()
            fail_usage("cannot write into the output folder %s: %s" % (args.output, error.strerror or error))
        self.wanted = min(args.workers, len(todo))
        # Replacements for GIMPs that never said they were ready, so that a GIMP
        # that cannot start at all stops the batch.  One that ends on a photo
        # costs that photo and is always replaced.
        self.spare = max(2, self.wanted)
        # The GIMP that checks the look, and how long it may take: one
        # plug-in-prettle call on 8 x 8 pixels, less than any photo's work.
        self.checking = None
        self.check_timeout = min(START_TIMEOUT, args.timeout or START_TIMEOUT)

    def start_worker(self):
        self.started_workers += 1
        worker = Worker(self.started_workers, self.gimp, self.script, self.address, self.scratch, self.gimprc,
                        self.profile)
        self.workers[worker.number] = worker

    def busy(self):
        return sum(1 for worker in self.workers.values() if worker.photo is not None)

    def give_work(self, worker):
        if self.interrupted or not self.todo:
            worker.photo = None
            try:
                worker.send({"quit": True})
            except OSError:
                pass
            return
        photo = self.todo.pop()
        os.makedirs(os.path.dirname(photo.target) or ".", exist_ok=True)
        for stale in glob.glob(photo.stale):
            os.unlink(stale)  # left by a batch that was killed
        worker.photo, worker.since = photo, time.monotonic()
        self.progress.started()
        try:
            worker.send({"input": photo.source, "output": photo.temp})
        except OSError:
            pass  # its GIMP stopped: reap() tells, and the photo fails with the reason

    def finish(self, worker, answer):
        photo, worker.photo = worker.photo, None
        if answer.get("ok") and os.path.isfile(photo.temp):
            # The journal first: a batch killed between the two lines redoes the photo.
            self.journal.done(photo)
            os.replace(photo.temp, photo.target)
            self.written += 1
            if answer.get("converted"):
                self.converted[answer["converted"]] = self.converted.get(answer["converted"], 0) + 1
            self.first_frames += answer.get("frames", 1) > 1
        else:
            photo.error = answer.get("error") or "GIMP wrote no file"
            self.failed.append(photo)
            self.journal.failed(photo)
            if os.path.exists(photo.temp):
                os.unlink(photo.temp)
        self.progress.photo(photo, time.monotonic() - worker.since)

    def greet(self, connection, message):
        worker = self.workers.get(int(message["ready"]))
        if worker is None:
            connection.close()
            return
        worker.connection = connection
        if self.arguments is None:
            self.arguments = message["arguments"]
            problem = check_arguments(self.args, self.arguments)
            if problem:
                raise SystemExit(self.calling_error(problem))
            # The plug-ins read the recipe on a small image: a wrong look, a frame
            # that does not exist or an edge file that is not a picture is refused
            # with their message before any photo is touched or another GIMP starts.
            worker.send({"check": self.recipe})
            self.checking, worker.since = worker, time.monotonic()
            return
        worker.send({"recipe": self.recipe})
        self.give_work(worker)

    def checked(self):
        # The first GIMP has brought the profile's plug-in list up to date; the others start now.
        while len(self.workers) < self.wanted:
            self.start_worker()

    def check_name(self):
        if self.recipe.get("look"):
            return "--look: the check of the look"
        return "%s: the check of the options" % "/".join(
            option for option, key in (("--effect", "effect"), ("--frame", "frame"), ("--edge", "edge"),
                                       ("--edge-file", "edge_file")) if self.recipe.get(key))

    def calling_error(self, problem):
        self.progress.close()
        print("prettle-batch: %s" % problem, file=sys.stderr)
        return 2

    def read(self, connection):
        data = connection.recv(65536)
        state = self.selector.get_key(connection).data
        if not data:
            self.selector.unregister(connection)
            connection.close()
            return
        state["buffer"] += data
        while b"\n" in state["buffer"]:
            line, state["buffer"] = state["buffer"].split(b"\n", 1)
            message = json.loads(line)
            if "ready" in message:
                state["worker"] = int(message["ready"])
                self.greet(connection, message)
            elif "checked" in message:
                if message["checked"] is not True:
                    raise SystemExit(self.calling_error("%s: %s" % (message.get("option", "--look"),
                                                                    message["checked"])))
                self.recipe["gray_to_rgb"] = bool(message.get("colour")) and self.args.gray == "rgb"
                self.recipe["first_frame"] = self.args.first_frame
                self.checking = None
                self.checked()
                worker = self.workers[state["worker"]]
                worker.send({"recipe": self.recipe})
                self.give_work(worker)
            else:
                worker = self.workers[state["worker"]]
                self.finish(worker, message)
                self.give_work(worker)

    def reap(self):
        """Notices GIMPs that ended or hang on a photo: their photo failed, and a fresh GIMP takes their place."""
        timeout = self.args.timeout
        for number, worker in list(self.workers.items()):
            if worker.process.poll() is None:
                now = time.monotonic()
                if worker.connection is None and now - worker.started > START_TIMEOUT:
                    worker.stop(hard=True)
                    continue
                if worker is self.checking and now - worker.since > self.check_timeout:
                    worker.stop(hard=True)
                    raise SystemExit(self.calling_error("%s took longer than %g s"
                                                        % (self.check_name(), self.check_timeout)))
                if worker.photo is None or not timeout or now - worker.since <= timeout:
                    continue
                # A photo that hangs holds its GIMP for good: it ends, with its plug-ins.
                worker.ended_for = "took longer than %g s" % timeout
                worker.stop(hard=True)
                try:
                    worker.process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    continue
            del self.workers[number]
            if worker.connection is not None:
                try:
                    self.selector.unregister(worker.connection)
                except (KeyError, ValueError):
                    pass
                worker.connection.close()
            if worker is self.checking and not self.interrupted:
                # Its replacement would crash on the look just the same.
                raise SystemExit(self.calling_error(
                    "%s: GIMP stopped while %s (%s):\n    %s"
                    % (self.check_name().split(":")[0], "plug-in-prettle read the look" if self.recipe.get("look")
                       else "the plug-ins read the options", worker.how_it_ended(), worker.log_tail())))
            on_photo = worker.photo is not None
            if on_photo:
                self.finish(worker, {"ok": False, "error": worker.ended_for or
                                     "its GIMP stopped while working on it (%s):\n    %s"
                                     % (worker.how_it_ended(), worker.log_tail())})
            elif worker.connection is None and not self.interrupted:
                if self.arguments is None or self.spare == 0:
                    raise SystemExit(self.calling_error("GIMP (%s) did not start the batch worker:\n    %s"
                                                        % (self.gimp, worker.log_tail())))
            if self.todo and not self.interrupted and len(self.workers) < self.wanted:
                # A GIMP that ended on a photo (which crashed it or took too long)
                # had started well, and the photo is spent: no spare is needed, and
                # there are no more such replacements than photos.
                if on_photo:
                    self.start_worker()
                elif self.spare > 0:
                    self.spare -= 1
                    self.start_worker()

    def run(self):
        self.start_worker()
        while not self.interrupted and (self.todo or self.busy()):
            for key, _ in self.selector.select(timeout=0.5):
                if key.fileobj is self.listener:
                    connection, _ = self.listener.accept()
                    self.selector.register(connection, selectors.EVENT_READ, {"buffer": b"", "worker": None})
                else:
                    self.read(key.fileobj)
            self.reap()
            if not self.workers and self.todo and not self.interrupted:
                raise SystemExit(self.calling_error("no GIMP worker is left"))
        self.progress.close()

    def discard_scratch(self):
        shutil.rmtree(self.scratch, ignore_errors=True)
        if self.swap:
            shutil.rmtree(self.swap, ignore_errors=True)

    def close(self):
        deadline = time.monotonic() + (10 if self.interrupted else 60)
        # Every GIMP is told to end before any is waited for.  One still starting
        # (the photos were done before it was ready) would, once ready, wait for
        # a photo no one sends: it is ended at once.
        for worker in self.workers.values():
            try:
                if worker.connection is not None and worker.process.poll() is None and not self.interrupted:
                    worker.send({"quit": True})
            except OSError:
                pass
            if self.interrupted or worker.connection is None:
                worker.stop()
        for worker in self.workers.values():
            try:
                worker.process.wait(timeout=max(0.1, deadline - time.monotonic()))
            except subprocess.TimeoutExpired:
                worker.stop(hard=True)
                worker.process.wait()
            worker.wait_for_group(max(time.monotonic() + 1, deadline))
            if worker.photo is not None and os.path.exists(worker.photo.temp):
                os.unlink(worker.photo.temp)
        self.journal.close()
        self.listener.close()
        self.discard_scratch()
