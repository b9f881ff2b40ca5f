# Builds the seed corpora from the project's own fixtures (cmake -P).
# Inputs: SOURCE_DIR, BINARY_DIR, CORPUS.
foreach(name archive bitmap chunk events json prefs sound text)
  file(REMOVE_RECURSE "${CORPUS}/${name}")
  file(MAKE_DIRECTORY "${CORPUS}/${name}")
endforeach()

function(seed name file out)
  file(COPY_FILE "${file}" "${CORPUS}/${name}/${out}")
endfunction()

# Archives the build made (samples and test games), and the chunks inside them.
file(GLOB_RECURSE archives "${BINARY_DIR}/samples/*.tavrin-archive" "${BINARY_DIR}/tests/*.tavrin-archive")
set(i 0)
foreach(a IN LISTS archives)
  math(EXPR i "${i} + 1")
  file(SIZE "${a}" size)
  if(size LESS 200000)
    seed(archive "${a}" "archive-${i}")
  endif()
endforeach()
# Chunks: the fuzz target puts the 4-byte signature in front, so seeds drop it.
file(GLOB_RECURSE chunks "${BINARY_DIR}/samples/*.lu" "${BINARY_DIR}/tests/*.lu")
set(i 0)
foreach(c IN LISTS chunks)
  file(SIZE "${c}" size)
  if(size GREATER 4 AND size LESS 100000)
    math(EXPR i "${i} + 1")
    execute_process(COMMAND tail -c +5 "${c}" OUTPUT_FILE "${CORPUS}/chunk/chunk-${i}")
  endif()
endforeach()
# Event scripts of the test games.
file(GLOB_RECURSE events "${SOURCE_DIR}/tests/games/*/events*.txt" "${SOURCE_DIR}/samples/*/events*.txt")
set(i 0)
foreach(e IN LISTS events)
  math(EXPR i "${i} + 1")
  seed(events "${e}" "events-${i}")
endforeach()
# Images: each with two mode bytes (image at full size; downscaled mask).
file(GLOB_RECURSE images "${SOURCE_DIR}/tests/*.png" "${SOURCE_DIR}/tests/*.jpg" "${SOURCE_DIR}/samples/*.png"
     "${SOURCE_DIR}/samples/*.jpg")
set(i 0)
foreach(img IN LISTS images)
  file(SIZE "${img}" size)
  if(size LESS 100000)
    math(EXPR i "${i} + 1")
    execute_process(COMMAND sh -c "printf '\\000' | cat - \"$0\" > \"$1\"; printf '\\007' | cat - \"$0\" > \"$2\""
                    "${img}" "${CORPUS}/bitmap/image-${i}-full" "${CORPUS}/bitmap/image-${i}-mask")
  endif()
endforeach()
# Hand-written seeds.
foreach(name json prefs sound text)
  file(GLOB seeds "${SOURCE_DIR}/tests/fuzz/seeds/${name}/*")
  foreach(s IN LISTS seeds)
    get_filename_component(base "${s}" NAME)
    seed(${name} "${s}" "${base}")
  endforeach()
endforeach()
