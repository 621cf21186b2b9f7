# One static library holds everything but main() and is also the QML module "Vovedi", so the
# application, the tests, the benchmarks and the tools all link the same code. Included from
# the top level so that src/, qml/ and assets/ keep their paths inside the module's resources
# (qrc:/Vovedi/qml/Main.qml, qrc:/Vovedi/assets/images/...).

qt_add_library(vovedilib STATIC)

target_sources(vovedilib PRIVATE
  src/core/clock.cpp src/core/clock.h
  src/core/local_date_time.cpp src/core/local_date_time.h
  src/core/logging.cpp src/core/logging.h
  src/core/manual_clock.cpp src/core/manual_clock.h
  src/core/observable.h
  src/core/preference_store.cpp src/core/preference_store.h
  src/core/random_source.cpp src/core/random_source.h
  src/core/sqlite.cpp src/core/sqlite.h

  src/platform/app_paths.cpp src/platform/app_paths.h

  src/theme/app_theme.cpp src/theme/app_theme.h
  src/theme/theme_provider.cpp src/theme/theme_provider.h

  src/app/app_services.cpp src/app/app_services.h
  src/app/qml_services.h
  src/app/service_registry.h
  src/app/startup.cpp src/app/startup.h
  src/app/vovedi_app.cpp src/app/vovedi_app.h
)

set_source_files_properties(qml/components/Theme.qml PROPERTIES QT_QML_SINGLETON_TYPE TRUE)

qt_add_qml_module(vovedilib
  URI Vovedi
  VERSION 1.0
  RESOURCE_PREFIX /
  QML_FILES
    qml/Main.qml
    qml/AuthWrapper.qml
    qml/components/MessageBar.qml
    qml/components/Theme.qml
  RESOURCES
    assets/images/zovare_vova.png
)

target_include_directories(vovedilib PUBLIC ${PROJECT_SOURCE_DIR}/src)
# The generated QML type registrations include headers by their bare names.
foreach(layer core platform models services theme screens app)
  target_include_directories(vovedilib PRIVATE ${PROJECT_SOURCE_DIR}/src/${layer})
endforeach()
target_link_libraries(vovedilib PUBLIC
  Qt6::Core Qt6::Gui Qt6::Qml Qt6::Quick Qt6::QuickControls2 Qt6::Network
  QCoro6::Core QCoro6::Network
  nlohmann_json::nlohmann_json SQLite::SQLite3
)
vovedi_target_defaults(vovedilib)

qt_add_executable(vovedi src/app/main.cpp)
target_link_libraries(vovedi PRIVATE vovedilib vovedilibplugin)
vovedi_target_defaults(vovedi)
