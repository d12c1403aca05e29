# What `cmake --install` puts where, and the Debian package made of it
# (`cpack -G DEB` in the release build, or ./dev.sh package).

install(TARGETS kelvoro-report RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES README.md data/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Manual pages, dated and versioned by the build, compressed as Debian wants them.
set(KELVORO_DATA ${CMAKE_CURRENT_BINARY_DIR}/data)
foreach(page kelvoro.1 kelvoro-report.1)
  configure_file(data/${page}.in ${KELVORO_DATA}/${page} @ONLY)
  add_custom_command(
    OUTPUT ${KELVORO_DATA}/${page}.gz
    COMMAND gzip -9nc ${KELVORO_DATA}/${page} > ${KELVORO_DATA}/${page}.gz
    DEPENDS ${KELVORO_DATA}/${page} VERBATIM)
  list(APPEND KELVORO_MANUALS ${KELVORO_DATA}/${page}.gz)
endforeach()
# The changelog a Debian package must carry.
add_custom_command(
  OUTPUT ${KELVORO_DATA}/changelog.gz
  COMMAND gzip -9nc ${CMAKE_CURRENT_SOURCE_DIR}/data/changelog > ${KELVORO_DATA}/changelog.gz
  DEPENDS data/changelog VERBATIM)
add_custom_target(kelvoro_docs ALL DEPENDS ${KELVORO_MANUALS} ${KELVORO_DATA}/changelog.gz)
install(FILES ${KELVORO_DATA}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

if(KELVORO_BUILD_UI)
  install(TARGETS kelvoro RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${KELVORO_MANUALS} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  configure_file(data/kelvoro.desktop.in ${KELVORO_DATA}/${KELVORO_APP_ID}.desktop @ONLY)
  install(FILES ${KELVORO_DATA}/${KELVORO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

  # Each picture in data/screenshots/ with its captions, in the order the
  # metadata lists them; a picture without one stops the configuration, so a
  # new screenshot is never left out of the metadata.
  set(KELVORO_SHOT_receipt "A receipt pasted into the input and its report with the total"
                           "入力欄に貼り付けたレシートと合計の出た計算結果")
  set(KELVORO_SHOT_vertical "The report below the input, a failed item in brackets"
                            "入力欄の下の計算結果と、括弧で示した失敗した項目")
  set(KELVORO_SHOT_marks "Items marked in the input; a click on a report line selected its item"
                         "入力欄で色分けした項目と、計算結果の行をクリックして選んだ項目")
  set(KELVORO_SHOT_status "Three lines selected: the status bar gives their meant total, items and total"
                          "3 行を選んだところ。状態欄にその金額の合計、項目数と合計")
  set(KELVORO_SHOT_hints "A pasted receipt: its date, phone number and totals underlined with dots, and the total without them"
                         "貼り付けたレシート。日付や電話番号、合計に点線の下線、状態欄に注意を除いた合計")
  set(KELVORO_SHOT_meant "A pasted receipt: the status bar leads with the total it meant, agreeing with the receipt's own"
                        "貼り付けたレシート。状態欄の先頭に金額の合計と、レシートの合計との一致")
  set(KELVORO_SHOT_ORDER meant receipt vertical marks status hints)
  file(GLOB KELVORO_SHOT_FILES RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/data/screenshots
       ${CMAKE_CURRENT_SOURCE_DIR}/data/screenshots/*.png)
  foreach(shot IN LISTS KELVORO_SHOT_FILES)
    get_filename_component(name ${shot} NAME_WE)
    if(NOT name IN_LIST KELVORO_SHOT_ORDER)
      message(FATAL_ERROR "data/screenshots/${shot} has no captions in cmake/Install.cmake")
    endif()
  endforeach()
  set(KELVORO_SCREENSHOTS "")
  if(KELVORO_SCREENSHOT_URL)
    set(KELVORO_SCREENSHOTS "  <screenshots>\n")
    set(type " type=\"default\"")
    foreach(name IN LISTS KELVORO_SHOT_ORDER)
      list(GET KELVORO_SHOT_${name} 0 caption)
      list(GET KELVORO_SHOT_${name} 1 caption_ja)
      string(APPEND KELVORO_SCREENSHOTS
        "    <screenshot${type}>\n"
        "      <caption>${caption}</caption>\n"
        "      <caption xml:lang=\"ja\">${caption_ja}</caption>\n"
        "      <image>${KELVORO_SCREENSHOT_URL}${name}.png</image>\n"
        "    </screenshot>\n")
      set(type "")
    endforeach()
    string(APPEND KELVORO_SCREENSHOTS "  </screenshots>\n")
  endif()
  configure_file(data/metainfo.xml.in ${KELVORO_DATA}/${KELVORO_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${KELVORO_DATA}/${KELVORO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(DIRECTORY ${KELVORO_PICTURES}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
else()
  install(FILES ${KELVORO_DATA}/kelvoro-report.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(CPACK_PACKAGE_NAME kelvoro)
set(CPACK_PACKAGE_VENDOR "The Kelvoro developers")
set(CPACK_PACKAGE_CONTACT "Kelvoro maintainers <maintainers@users.noreply.c-seed-91f904d2.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "adds up every number in a piece of text")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Kelvoro adds up every number in a piece of free text. Paste a receipt, a\n"
  "statement or a page of notes: it finds every arithmetic item, evaluates each\n"
  "in 80-bit extended precision and shows one result per item, failed items in\n"
  "brackets, and the total, at every change of the text. Made for Japanese\n"
  "text: full-width digits count like ASCII ones, and code page 932 (Shift-JIS)\n"
  "and UTF-8 files are read as they come. kelvoro-report prints the same report\n"
  "on the command line.")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own texts (the edit menus' Undo, Copy, ...) in the desktop's language.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, xdg-utils, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
