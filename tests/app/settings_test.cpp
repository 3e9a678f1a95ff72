// Settings file and options dialog.
