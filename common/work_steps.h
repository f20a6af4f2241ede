// A piece of work made in steps: a queue of named calls, each a small part
// of it, run one at a time by whoever makes the work (a dialog's scheduler
// piece, or a loop when the result is needed at once).  What the work does
// next is the queue's front.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>

namespace plugin {

struct WorkStep {
  const char *name;  // a literal: it outlives the queue
  std::function<void()> run;
};

// Steps queued with then() run in the order they were queued.  A step may
// queue its own follow-ups with next(): they run right after it, in the
// order it queued them, ahead of everything queued before it ran.  A step
// that holds a reference to its queue needs the queue to stay in place
// while it waits.
class WorkSteps {
 public:
  void then(const char *name, std::function<void()> run);
  void next(const char *name, std::function<void()> run);
  // All of `steps`, in their order, as next() queues one.
  void next(WorkSteps &&steps);

  // Runs the next step; true once none is left (at once when none was).
  bool step();
  // Runs every step left.
  void finish();

  bool done() const { return steps_.empty(); }
  // The next step's name; nullptr when none is left.
  const char *next_name() const { return steps_.empty() ? nullptr : steps_.front().name; }

 private:
  std::deque<WorkStep> steps_;
  // Where next() puts a step: behind those the running step has put there.
  std::size_t ahead_ = 0;
};

}  // namespace plugin
