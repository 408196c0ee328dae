// What velq-sweep uses of the program's core: the coil formula on a record
// of its own, the dialogue's reading of an answer, the display text of a
// number, the messages, and the choice of back end.
#pragma once

#include "arith/arith.h"
#include "calc/coil_formula.h"
#include "console/input/answer_parse.h"
#include "console/output/number_format.h"
#include "errors/errors.h"
