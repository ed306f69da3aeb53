// The compiled translations travel as resources of this library.
