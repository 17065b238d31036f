# Writes the machine's ALSA configuration (alsa.conf) without the hooks that load the machine's own
# files (/etc/asound.conf, /etc/alsa/conf.d, ~/.asoundrc): tests then see ALSA's built-in definitions
# and their own devices only, whatever packages (libasound2-plugins adds jack, pulse, ...) or sound
# setup the machine has.
function(tonesentry_write_hermetic_alsa_conf output)
  set(system_conf /usr/share/alsa/alsa.conf)
  if(NOT EXISTS ${system_conf})
    message(FATAL_ERROR "${system_conf} is missing (Debian package libasound2-data)")
  endif()
  file(READ ${system_conf} text)
  string(FIND "${text}" "\n@hooks [" hooks_begin)
  if(hooks_begin EQUAL -1)
    message(FATAL_ERROR "${system_conf} has no @hooks block to leave out")
  endif()
  string(SUBSTRING "${text}" ${hooks_begin} -1 from_hooks)
  string(FIND "${from_hooks}" "\n]\n" hooks_length)
  if(hooks_length EQUAL -1)
    message(FATAL_ERROR "${system_conf}: the @hooks block does not end")
  endif()
  math(EXPR hooks_end "${hooks_begin} + ${hooks_length} + 3")
  string(SUBSTRING "${text}" 0 ${hooks_begin} head)
  string(SUBSTRING "${text}" ${hooks_end} -1 tail)
  file(WRITE ${output} "${head}\n# (tests: the machine's own configuration files are not loaded)\n${tail}")
endfunction()
