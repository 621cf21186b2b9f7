# One static library holds everything but main() and is also the QML module "Vovedi", so the
# application, the tests, the benchmarks and the tools all link the same code. Included from
# the top level so that src/, qml/ and assets/ keep their paths inside the module's resources
# (qrc:/Vovedi/qml/Main.qml, qrc:/Vovedi/assets/images/...).

qt_add_library(vovedilib STATIC)

# Access protection: the keychain, PIN hashing, fprintd over the system bus, the hashing thread.
find_package(Qt6 6.4 REQUIRED COMPONENTS Concurrent)
find_package(Qt6Keychain REQUIRED)
find_package(QCoro6 0.8 REQUIRED COMPONENTS DBus)
pkg_check_modules(Sodium REQUIRED IMPORTED_TARGET libsodium)

# Every source under src/ but main.cpp belongs to the library; every .qml under qml/ to the
# module. A QML singleton is listed in VOVEDI_QML_SINGLETONS.
file(GLOB_RECURSE VOVEDI_SOURCES CONFIGURE_DEPENDS
  RELATIVE ${PROJECT_SOURCE_DIR} src/*.cpp src/*.h)
list(REMOVE_ITEM VOVEDI_SOURCES src/app/main.cpp)
target_sources(vovedilib PRIVATE ${VOVEDI_SOURCES})

file(GLOB_RECURSE VOVEDI_QML_FILES CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} qml/*.qml)
file(GLOB_RECURSE VOVEDI_ASSETS CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} assets/*)
set(VOVEDI_QML_SINGLETONS qml/components/Theme.qml)

set_source_files_properties(${VOVEDI_QML_SINGLETONS} PROPERTIES QT_QML_SINGLETON_TYPE TRUE)

qt_add_qml_module(vovedilib
  URI Vovedi
  VERSION 1.0
  RESOURCE_PREFIX /
  QML_FILES ${VOVEDI_QML_FILES}
  RESOURCES ${VOVEDI_ASSETS}
)

# Our own includes always name their layer ("services/chat/ai_service.h").
target_include_directories(vovedilib PUBLIC ${PROJECT_SOURCE_DIR}/src)
# Only Qt's generated type registrations include the QML-exposed headers by bare name, so
# only that generated file gets their folders.
set(VOVEDI_QML_HEADER_DIRS)
foreach(source ${VOVEDI_SOURCES})
  if(source MATCHES "\\.h$")
    file(STRINGS ${PROJECT_SOURCE_DIR}/${source} exposes REGEX "QML_(ELEMENT|SINGLETON|NAMED_ELEMENT|UNCREATABLE|ANONYMOUS)")
    if(exposes)
      get_filename_component(dir ${source} DIRECTORY)
      list(APPEND VOVEDI_QML_HEADER_DIRS ${PROJECT_SOURCE_DIR}/${dir})
    endif()
  endif()
endforeach()
list(REMOVE_DUPLICATES VOVEDI_QML_HEADER_DIRS)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/vovedilib_qmltyperegistrations.cpp
  TARGET_DIRECTORY vovedilib
  PROPERTIES INCLUDE_DIRECTORIES "${VOVEDI_QML_HEADER_DIRS}")
target_link_libraries(vovedilib PUBLIC
  Qt6::Core Qt6::Gui Qt6::Qml Qt6::Quick Qt6::QuickControls2 Qt6::Network
  QCoro6::Core QCoro6::Network
  nlohmann_json::nlohmann_json SQLite::SQLite3
)
target_link_libraries(vovedilib PUBLIC Qt6::DBus Qt6::Concurrent Qt6::Multimedia QCoro6::DBus)
target_link_libraries(vovedilib PRIVATE Qt6Keychain::Qt6Keychain PkgConfig::Sodium)
vovedi_target_defaults(vovedilib)

# Speech: pocketsphinx through pkg-config without IMPORTED_TARGET (its .pc names an include
# directory that does not exist, which an imported target refuses), with the model folder of
# the installed en-us package; audio input and text-to-speech from Qt.
pkg_check_modules(PocketSphinx REQUIRED pocketsphinx)
pkg_get_variable(VOVEDI_POCKETSPHINX_MODELDIR pocketsphinx modeldir)
# Only its own folders: the generic multiarch folder it also lists would lead moc into the
# standard library headers.
set(VOVEDI_POCKETSPHINX_INCLUDES ${PocketSphinx_INCLUDE_DIRS})
list(FILTER VOVEDI_POCKETSPHINX_INCLUDES INCLUDE REGEX "sphinx")
target_include_directories(vovedilib SYSTEM PRIVATE ${VOVEDI_POCKETSPHINX_INCLUDES})
target_link_libraries(vovedilib PUBLIC ${PocketSphinx_LINK_LIBRARIES} Qt6::Multimedia Qt6::TextToSpeech)
# Voice memos are written as Ogg/Opus by libsndfile.
pkg_check_modules(SndFile REQUIRED IMPORTED_TARGET sndfile)
target_link_libraries(vovedilib PRIVATE PkgConfig::SndFile)
# Exports with the memos' recordings are zip archives.
pkg_check_modules(LibZip REQUIRED IMPORTED_TARGET libzip)
target_link_libraries(vovedilib PRIVATE PkgConfig::LibZip)
target_compile_definitions(vovedilib PRIVATE
  VOVEDI_POCKETSPHINX_MODEL_DIR="${VOVEDI_POCKETSPHINX_MODELDIR}/en-us")

qt_add_executable(vovedi src/app/main.cpp)
target_link_libraries(vovedi PRIVATE vovedilib vovedilibplugin)
target_compile_definitions(vovedi PRIVATE VOVEDI_VERSION="${PROJECT_VERSION}" VOVEDI_APP_ID="app.vovedi.Vovedi")
vovedi_target_defaults(vovedi)
