#pragma once
// Request and reply records of the notify operation(s).
