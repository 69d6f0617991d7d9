# Run by the browser build after each link (cmake -P): writes the page into the site folder
# with the sizes of the files it fetches filled in, so that its progress bar knows its total
# from the start.
#   cmake -DPAGE_IN=index.html -DSITE=DIR -DPROJECT_VERSION=V -P page_sizes.cmake
set(sizes "")
foreach(name vorlakine.js vorlakine.wasm vorlakine.data)
  file(SIZE ${SITE}/${name} bytes)
  string(APPEND sizes "'${name}': ${bytes}, ")
endforeach()
string(REGEX REPLACE ", $" "" sizes "${sizes}")
set(VK_FILE_BYTES "{${sizes}}")
configure_file(${PAGE_IN} ${SITE}/index.html @ONLY)
