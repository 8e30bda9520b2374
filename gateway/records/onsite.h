#pragma once
// Request and reply records of the onsite operation(s).
