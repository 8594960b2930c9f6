// Placeholder: the shell's page API script.
