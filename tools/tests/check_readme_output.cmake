# SPDX-License-Identifier: MIT
# Fails unless README shows exactly what `merrow-ls --root SAMPLE_ROOT --values`
# prints now. Variables: MERROW_LS, SAMPLE_ROOT, README.
execute_process(COMMAND ${MERROW_LS} --root ${SAMPLE_ROOT} --values
  RESULT_VARIABLE rc OUTPUT_VARIABLE output)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "merrow-ls failed with ${rc}")
endif()
file(READ ${README} readme)
string(FIND "${readme}" "\n```\n${output}```\n" position)
if(position EQUAL -1)
  message(FATAL_ERROR "README does not show the current output of merrow-ls --values:\n${output}")
endif()
