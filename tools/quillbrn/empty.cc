// Keeps the builder library non-empty whatever else it holds.
