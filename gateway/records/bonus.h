#pragma once
// Request and reply records of the bonus operation(s).
