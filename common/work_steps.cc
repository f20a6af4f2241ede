#include "work_steps.h"

#include <iterator>
#include <utility>

namespace plugin {

void WorkSteps::then(const char *name, std::function<void()> run)
{
  steps_.push_back({name, std::move(run)});
}

void WorkSteps::next(const char *name, std::function<void()> run)
{
  steps_.insert(steps_.begin() + std::ptrdiff_t(ahead_), {name, std::move(run)});
  ++ahead_;
}

void WorkSteps::next(WorkSteps &&steps)
{
  steps_.insert(steps_.begin() + std::ptrdiff_t(ahead_), std::make_move_iterator(steps.steps_.begin()),
                std::make_move_iterator(steps.steps_.end()));
  ahead_ += steps.steps_.size();
  steps.steps_.clear();
  steps.ahead_ = 0;
}

bool WorkSteps::step()
{
  if (steps_.empty())
    return true;
  WorkStep step = std::move(steps_.front());
  steps_.pop_front();
  ahead_ = 0;
  step.run();
  ahead_ = 0;
  return steps_.empty();
}

void WorkSteps::finish()
{
  while (!step()) {
  }
}

}  // namespace plugin
