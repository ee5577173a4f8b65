# The libraries of src/ from the bottom up and the libraries of ours each may link: a library names
# only libraries listed before it (so no cycle can arise) and may link what those link in turn.
# A "headless" library uses Qt Core and Gui only: neither it nor anything it links reaches Qt
# Widgets, so the runners on it work without windows. "widgets" libraries may use Qt Widgets.
# tevo_add_library refuses, when configuring ends, a library missing here or linking outside its
# row. Libraries of others (Qt, OpenCV, ...) are free, Qt Widgets aside.
#          library          kind      may link
tevo_layer(tevo_core        headless)
tevo_layer(tevo_compute     headless  tevo_core)
tevo_layer(tevo_files       headless  tevo_compute)
tevo_layer(tevo_operators   headless  tevo_files)
tevo_layer(tevo_analysis    headless  tevo_files)
tevo_layer(tevo_imaging     headless  tevo_operators tevo_files)
tevo_layer(tevo_simulation  headless  tevo_imaging tevo_operators tevo_files)
tevo_layer(tevo_core_ui     widgets   tevo_core)
tevo_layer(tevo_measure     widgets   tevo_operators tevo_files tevo_core_ui)
tevo_layer(tevo_viewer3d    widgets   tevo_files tevo_core_ui)
tevo_layer(tevo_editors     widgets   tevo_measure tevo_analysis tevo_files tevo_core_ui)
tevo_layer(tevo_app         widgets   tevo_analysis tevo_measure tevo_editors tevo_imaging tevo_simulation
                                      tevo_viewer3d tevo_files tevo_core_ui)
