# The one QML module of the application, backed by the views layer. Views register their C++ types
# with QML_ELEMENT; types of lower layers are registered through QML_FOREIGN in the views layer.
# Its .qml files are listed here, relative to src/.
# The store's types are registered from the views (QML_FOREIGN): the registration reads their
# descriptions.
qt_extract_metatypes(qm_store)
set_source_files_properties(app/Design.qml PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
set(QM_QML_FILES
  app/Design.qml
  app/NotchPlaceholder.qml
  app/SettingsWindow.qml
  app/OnboardingWindow.qml
  notch/Symbol.qml
  notch/Ring.qml
  notch/Bars.qml
  notch/Soften.qml
  notch/Liquid.qml
  notch/ChoiceButton.qml
  notch/PillButton.qml
  notch/ChipItem.qml
  notch/ItemIcon.qml
  notch/IslandTip.qml
  notch/LazyTip.qml
  notch/RollingText.qml
  notch/StatusDot.qml
  notch/ProgressLine.qml
  notch/Ripple.qml
  notch/BadgeItem.qml
  notch/ExtraItem.qml
  notch/Wings.qml
  notch/WingHalf.qml
  notch/LevelIndicator.qml
  notch/ToastIcon.qml
  notch/ToastArt.qml
  notch/ToastButtons.qml
  notch/ToastInline.qml
  notch/ToastCard.qml
  notch/QuickBar.qml
  notch/HeaderRight.qml
  notch/ExpandedPanel.qml
  notch/IslandContent.qml
  notch/cards/AskCard.qml
  notch/cards/ItemCard.qml
  notch/cards/LimitRow.qml
  notch/cards/AlertCard.qml
  notch/cards/TimerCard.qml
  notch/cards/NowPlayingCard.qml
  notch/cards/CallCard.qml
  notch/cards/SensorRow.qml
  notch/cards/ListCard.qml
  notch/cards/EventsCard.qml
  notch/cards/ShelfCard.qml
  notch/cards/ShelfTile.qml
  notch/cards/SeekBar.qml
  notch/cards/MirrorCard.qml
  notch/cards/DevicesCard.qml
  notch/cards/CardLoader.qml
  ui/common/Card.qml
  ui/common/PaneText.qml
  ui/common/PaneSwitch.qml
  ui/common/PaneButton.qml
  ui/common/PaneTip.qml
  ui/common/RowDrag.qml
  ui/common/DragHandle.qml
  ui/common/ColourPicker.qml
  ui/common/SymbolIcon.qml
  ui/common/NotchPreview.qml
  ui/common/ModuleGrid.qml
  ui/settings/SettingsContent.qml
  ui/settings/PanePlaceholder.qml
  ui/settings/UpdateFooterView.qml
  ui/settings/OverviewPane.qml
  ui/settings/ModulesPane.qml
  ui/settings/PermissionsPane.qml
  ui/settings/AppearanceView.qml
  ui/settings/SoundsView.qml
  ui/settings/BehaviourView.qml
  ui/settings/WatchListView.qml
  ui/settings/ItemEditorSheet.qml
  ui/badges/Swatch.qml
  ui/badges/ColorPanelWindow.qml
  ui/badges/SymbolPickerView.qml
  ui/badges/BadgeEditorSheet.qml
  ui/badges/BadgeBoardView.qml
  ui/badges/BadgesPaneView.qml
  ui/badges/IconStoreView.qml
  ui/settings/ReportSheetView.qml
  ui/onboarding/OnboardingContent.qml
  ui/fans/FanBlades.qml
  ui/fans/FanRotor.qml
  ui/fans/FanSpeedSlider.qml
  ui/fans/FanEnableControl.qml
  ui/fans/FanRow.qml
  ui/fans/NotchFanPanel.qml
  ui/fans/FanPane.qml
  ui/phone/PhonePane.qml
  ui/GuidePicture.qml
  ui/BrowserGuideWindow.qml)
foreach(f ${QM_QML_FILES})
  get_filename_component(name ${f} NAME)
  set_source_files_properties(${f} PROPERTIES QT_RESOURCE_ALIAS ${name})
endforeach()
# The generated registration includes each QML type's header by its bare name: the folders holding
# such headers go on the include path (so the names of those headers must differ).
file(GLOB_RECURSE qm_headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
set(qm_qml_dirs "")
foreach(h ${qm_headers})
  file(STRINGS ${h} hits REGEX "^[ \t]*QML_(NAMED_)?ELEMENT|^[ \t]*QML_ANONYMOUS|^[ \t]*QML_FOREIGN")
  if(hits)
    get_filename_component(d ${h} DIRECTORY)
    list(APPEND qm_qml_dirs ${d})
  endif()
endforeach()
list(REMOVE_DUPLICATES qm_qml_dirs)
target_include_directories(qm_views PRIVATE ${qm_qml_dirs})

# Views are cached as bytecode only: the C++ the cache compiler would add for every binding is
# 1.7 MB of code mapped at start for views that are mostly closed, for bindings that run rarely.
set_target_properties(qm_views PROPERTIES QT_QMLCACHEGEN_ARGUMENTS "--only-bytecode")
qt_add_qml_module(qm_views
  URI Quillmaren
  VERSION 1.0
  RESOURCE_PREFIX /qt/qml
  OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/qml/Quillmaren
  NO_PLUGIN
  DEPENDENCIES QtQuick QtQml QtQml.Models QtMultimedia
  QML_FILES ${QM_QML_FILES})

# The module adds the whole source folder to the views' include path; take it back out, so that the
# views, like every layer, see only the layers they link.
get_target_property(qm_views_includes qm_views INCLUDE_DIRECTORIES)
list(REMOVE_ITEM qm_views_includes ${CMAKE_CURRENT_SOURCE_DIR})
set_target_properties(qm_views PROPERTIES INCLUDE_DIRECTORIES "${qm_views_includes}")
