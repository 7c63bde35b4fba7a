// Driver internals that tests and the benchmark look at.
#pragma once

#include "serial/line.h"
#include "serial/read_turn.h"

namespace serial {

Line& com_line();
ReadTurn& com_read_turn();
int com_irq_in_use();   // the IRQ of the last open, after the automatic choice
int com_port_index();   // 0..3

}  // namespace serial
