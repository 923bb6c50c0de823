// libHVXToolKit.so: our stand-in for the layout host's toolkit libraries
// (dialogs, controls, grid, message boxes, run-and-wait, the headless
// backend), gathered into one shared library. The host, the backend it
// installs and the Quillmark component all link it, so there is one copy of
// the toolkit's process-wide state: the backend in use, the current
// resources, the message-box service and the engine runner.
