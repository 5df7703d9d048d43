#pragma once
// The scheduling roles of the flowsheet graph's elements.
//
// Task: what the flowsheet's task graph knows of a vertex as a task: how long
// it takes, the simulated core it is scheduled on and when it starts and
// finishes. Times are in the task graph's own units.
// Calculatable: the common base of vertices and edges, the things the task
// graph orders; it carries nothing.

class Task {
 public:
  double duration() const { return duration_; }
  int processor() const { return processor_; }
  // Longest path, in edges, from the task to a task without successors.
  int level() const { return level_; }
  void setLevel(int level) { level_ = level; }
  // Number of elementary cycles of the graph through the task.
  int weight() const { return weight_; }
  void setWeight(int weight) { weight_ = weight; }
  void setProcessor(int processor) { processor_ = processor; }
  double start() const { return start_; }
  double finish() const { return finish_; }
  // Starts the task at `start`; returns its finish, start + duration.
  double schedule(double start) {
    start_ = start;
    finish_ = start + duration_;
    return finish_;
  }

 private:
  double duration_ = 1.0;
  int processor_ = 0;
  int level_ = 0;
  int weight_ = 0;
  double start_ = 0.0;
  double finish_ = 0.0;
};

class Calculatable {};
